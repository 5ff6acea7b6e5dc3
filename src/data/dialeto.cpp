/*
 * Passes each question about engine-specific SQL or locking to the engine object that motorDe
 * returns for the connection, so no function here tests which engine is in use. Two functions add
 * a step of their own before the engine is reached: the list form of travaNaTransacao, and
 * travaNumeracao, which builds its key first.
 */
#include "data/dialeto.h"

#include "data/motor_conexao.h"

namespace krav::dialeto {

QString contem(const Banco& b, const QString& texto, const QString& parte) { return motorDe(b).contem(texto, parte); }

QString esquemaTemporario(const Banco& b) { return motorDe(b).esquemaTemporario(); }

QString semIndice(const Banco& b, const QString& coluna) { return motorDe(b).semIndice(coluna); }

QString numeroComoTexto(const Banco& b, const QString& expr, int largura)
{
    return motorDe(b).numeroComoTexto(expr, largura);
}

QString marcadorTipado(const Banco& b, TipoCampo tipo) { return motorDe(b).marcadorTipado(tipo); }

void travaNaTransacao(Banco& b, int classe, const QString& chave) { motorDe(b).travaNaTransacao(b, classe, chave); }

void travaNaTransacao(Banco& b, int classe, const QStringList& chaves)
{
    // An empty list takes no lock and reaches no engine call; a single key goes through the
    // one-key form.
    if (chaves.size() == 1)
        motorDe(b).travaNaTransacao(b, classe, chaves.front());
    else if (!chaves.isEmpty())
        motorDe(b).travaNaTransacao(b, classe, chaves);
}

bool travaSeLivre(Banco& b, int classe, const QString& chave) { return motorDe(b).travaSeLivre(b, classe, chave); }

void travaNumeracao(Banco& b, const QString& tabela, const QVariantList& grupo)
{
    constexpr int kClasseNumeracao = 0x4E4F4443;
    QStringList chave{tabela};
    for (const QVariant& v : grupo)
        chave << v.toString();
    // Joined into one string, the parts make a single lock: table "itens" with group {3, 12} gives
    // "itens:3:12", and without a group just "itens", a different key. Passing the list itself
    // would pick the other overload and lock each part separately. Callers numbering the same
    // group must give its values in the same order.
    travaNaTransacao(b, kClasseNumeracao, chave.join(QLatin1Char(':')));
}

void liberaComACadeia(Banco& b, quint64 dono) { b.liberaTudo(dono); }

bool travasSaoLinhas(const Banco& b) { return motorDe(b).travasNoBanco(); }

int numeroDoMotor(const Banco& b) { return motorDe(b).numero(); }

} // namespace krav::dialeto
