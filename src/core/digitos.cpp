/*
 * Checks CNPJ and CPF numbers, cleans and searches text, names months and tests posting dates
 * against closing dates. Both document checks share one routine that computes the two check digits
 * from the leading digits and compares the rebuilt number with the text. Messages go through the
 * question service, and the answer is returned whether or not one was shown.
 */
#include "core/digitos.h"

#include "core/dialogos.h"

#include <algorithm>

namespace krav {

namespace {

bool ehDigito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Weighted sum modulo 11 over a text the caller has checked to be digits. For the CPF base
// 111111111 and first weight 10 the weights 10 to 2 add up to 54; 54 % 11 is 10, so the digit is
// 11 - 10 = 1. Remainders 0 and 1 give 0, as 11 - r would have two digits.
int digitoVerificador(const QString& base, int pesoInicial)
{
    // weights run down to 2 and wrap to 9 (CNPJ); the CPF's never wrap
    int soma = 0;
    int peso = pesoInicial;
    for (QChar c : base) {
        soma += (c.unicode() - '0') * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// The first `base` characters must be digits; the check digits come from the
// two starting weights.
bool validaDocumento(const QString& texto, int base, int peso1, int peso2, bool mostraMensagem,
                     const QString& mensagem)
{
    if (texto.size() < base)
        return false;
    QString numero = texto.left(base);
    if (!std::all_of(numero.begin(), numero.end(), ehDigito))
        return false;
    numero += QChar(u'0' + digitoVerificador(numero, peso1));
    // The second digit is computed over the base plus the first one, so these two lines cannot
    // change places.
    numero += QChar(u'0' + digitoVerificador(numero, peso2));
    if (numero == texto)
        return true;
    if (mostraMensagem)
        dialogos().caixa(mensagem, QStringLiteral("Atenção"), Botao::Ok, TipoMensagem::Erro);
    return false;
}

// A null limit is never passed, but a null `data` counts as before any valid limit and so fails
// the test.
bool antes(const QDate& data, const QDate& limite)
{
    if (!limite.isValid())
        return false;
    return !data.isValid() || data < limite;
}

} // namespace

bool ValidaCnpj(const QString& texto, bool mostraMensagem)
{
    return validaDocumento(texto, 12, 5, 6, mostraMensagem, QStringLiteral("C.G.C. Invalido"));
}

bool ValidaCpf(const QString& texto, bool mostraMensagem)
{
    return validaDocumento(texto, 9, 10, 11, mostraMensagem, QStringLiteral("CPF Invalido"));
}

void OrdenaVetorTexto(QStringList& vetor, int ultimo)
{
    if (ultimo < 0 || vetor.isEmpty())
        return;
    // `ultimo` is inclusive and the sort's end is not: 2 in a list of ten sorts the first three
    // elements.
    const qsizetype fim = std::min<qsizetype>(ultimo, vetor.size() - 1) + 1;
    // stable, as the neighbour-swapping passes it stands for
    std::stable_sort(vetor.begin(), vetor.begin() + fim,
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
}

QString RemoveCaractere(const QString& texto, QChar caractere)
{
    QString r = texto;
    r.remove(caractere);
    return r;
}

QString NomeMes(int mes, int tamanho)
{
    static const char* const nomes[] = {"JANEIRO  ", "FEVEREIRO", "MARCO    ", "ABRIL    ", "MAIO     ", "JUNHO    ",
                                        "JULHO    ", "AGOSTO   ", "SETEMBRO ", "OUTUBRO  ", "NOVEMBRO ", "DEZEMBRO "};
    if (mes < 1 || mes > 12 || tamanho <= 0)
        return QString();
    return QString::fromLatin1(nomes[mes - 1]).left(tamanho);
}

int DiaData(const QDate& data) { return data.day(); }
int MesData(const QDate& data) { return data.month(); }
int AnoData(const QDate& data) { return data.year(); }

QString ReplicaTexto(const QString& texto, int vezes) { return vezes > 0 ? texto.repeated(vezes) : QString(); }

int PosicaoTexto(const QString& texto, const QString& parte)
{
    // indexOf finds an empty text at 0, which would come out as position 1. An absent part gives
    // -1 and so 0 below.
    if (parte.isEmpty())
        return 0;
    return int(texto.indexOf(parte)) + 1;
}

QString SomenteDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (ehDigito(c))
            r += c;
    return r;
}

bool ValidaDataProcessamento(const QString& modulo, const QDate& data, const QDate& dataProcesFilial,
                             const QDate& dataModulo)
{
    bool ok = true;
    // No early return here: the module's own limit is tested even when the branch's has failed.
    if (antes(data, dataProcesFilial)) {
        dialogos().mostra(QStringLiteral("Lancamento menor que a data de processamento"));
        ok = false;
    }
    QString mensagem;
    if (modulo == u"ESTOQUE")
        mensagem = QStringLiteral("Lançamento no estoque menor que a data de processamento");
    else if (modulo == u"FATURAMENTO")
        mensagem = QStringLiteral("Lançamento no faturamento menor que a data de processamento");
    else if (modulo == u"FINANCEIRO")
        mensagem = QStringLiteral("Lançamento no financeiro menor que a data de processamento");
    if (!mensagem.isEmpty() && antes(data, dataModulo)) {
        dialogos().mostra(mensagem);
        ok = false;
    }
    return ok;
}

} // namespace krav
