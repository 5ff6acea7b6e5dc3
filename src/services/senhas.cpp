/*
 * Asks for the password of a numbered function and answers whether the operation may go on.
 * AutorizaSenhaFuncao wraps autoriza, which reads the code's row, shows a shared window, checks
 * the operation password and, where the row asks for it, a user's password too. A successful user
 * check changes the current user in the context and writes a line to the month's log table. The
 * log texts come from the context, must be set before the call and are cleared when it ends.
 */
#include "services/senhas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "services/hash_senha.h"
#include "services/tabelas_servicos.h"
#include "services/usuarios.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <exception>
#include <optional>

namespace krav {

namespace {

struct LinhaAcesso {
    int filial = 0;
    QString conteudo;
    QString descricao;
    QString infUsuario;
};

// The code's row of the lowest branch that has it, whatever the current
// branch: one password per code across the installation, as every station
// has always asked it.
std::optional<LinhaAcesso> linhaDoCodigo(Banco& b, int codigo)
{
    // FILIAL is read along with the rest because the hash update must hit this same row, which may
    // belong to a branch other than the current one.
    QSqlQuery q = b.executa(
        QStringLiteral("SELECT FILIAL, CONTEUDO, DESCRICAO, Inf_Usuario FROM Acesso WHERE CODIGO = ? ORDER BY FILIAL"),
        {codigo});
    if (!q.next())
        return std::nullopt;
    return LinhaAcesso{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

// The guarded pointer turns null by itself if the window is destroyed elsewhere, so janelaSenha
// creates a new one instead of using a dead object.
QPointer<QObject>& objetoJanela()
{
    static QPointer<QObject> janela;
    return janela;
}

JanelaSenha* janelaSenha()
{
    QPointer<QObject>& janela = objetoJanela();
    if (!janela) {
        janela = formularios().cria(ClasseFormSenha);
        if (janela) {
            // The static initializer registers the cleanup once, however often the window is
            // recreated. The routine runs as the application object is destroyed, since a widget
            // should not outlive it.
            static const bool limpeza = [] {
                qAddPostRoutine(liberaFormSenha);
                return true;
            }();
            (void)limpeza;
        }
    }
    // The factory hands back a plain QObject; the cast gives null both when nothing was created
    // and when the object does not implement JanelaSenha, and autoriza treats the two alike.
    return dynamic_cast<JanelaSenha*>(janela.data());
}

// A stored password is given a new hash once it has been matched while it
// was still in clear or made at a lower cost. Failing to do so (a row held
// by another station) costs nothing but the upgrade.
void renovaHash(Banco& b, const QString& sql, const QString& texto, FormaSenha forma, const QVariantList& chave)
{
    try {
        // The new hash takes the first question mark and chave the following ones, so the SET
        // value must come first in sql and the keys in WHERE order.
        b.executa(sql, QVariantList{HashSenha(texto, forma)} + chave);
    } catch (const std::exception&) {
    }
}

class LimpaTextosLog {
public:
    // Working from a destructor, the clearing also covers refusals, cancelled prompts and errors,
    // so texts meant for one operation cannot end up in the log line of the next.
    ~LimpaTextosLog()
    {
        Contexto& c = contexto();
        c.TabelaLogSenha.clear();
        c.RegistroLogSenha.clear();
        c.OperacaoLogSenha.clear();
    }
};

// The cuts match the column widths of the model in defineTabelasSenhas; change both together. A
// 25-character table name is logged by its first 20.
void gravaLog(const QString& tabela, const QString& acesso, const QString& usuario)
{
    const Contexto& c = contexto();
    Table log(tabela);
    log.Open();
    log.Append();
    log["DataHora"].SetAsDateTime(QDateTime::currentDateTime());
    log["Tabela"].SetAsString(c.TabelaLogSenha.left(20));
    log["Acesso"].SetAsString(acesso.left(30));
    log["Registro"].SetAsString(c.RegistroLogSenha.left(100));
    log["Operacao"].SetAsString(c.OperacaoLogSenha.left(1));
    log["Usuario"].SetAsString(usuario.left(6));
    log.Post();
    log.Close();
}

bool autoriza(int codigo)
{
    Contexto& c = contexto();
    Banco& b = bancoEmpresa();
    defineTabelasSenhas();
    b.garanteTabela(QStringLiteral("Acesso"));

    const std::optional<LinhaAcesso> linha = linhaDoCodigo(b, codigo);
    // A code without a row, or with a blank CONTEUDO, has no password to ask, so the operation
    // goes ahead with no window and no log line.
    if (!linha || linha->conteudo.trimmed().isEmpty())
        return true;

    JanelaSenha* janela = janelaSenha();
    if (!janela) {
        dialogos().erro(QStringLiteral("Janela de senha indisponível"));
        return false;
    }

    // What the window's show does.
    const QString tabelaLog = TabelaLogSenhaMes(QDate::currentDate());
    b.garanteTabela(QStringLiteral("Usuarios"));
    if (mostraInfUsuarioNaSenha(c.FatModNf))
        dialogos().mostra(linha->infUsuario);
    const bool pedeUsuario = linha->infUsuario.toUpper() == QLatin1String("S");
    // The month's table is created before the prompt, from the model's definition, so a problem in
    // creating it shows up before the user types anything.
    if (pedeUsuario)
        b.garanteTabela(Catalogo::global().defineComo(tabelaLog, TabelaModeloLogSenha));
    // The window is reused between calls, so it has to be given this code's title and user option
    // before it is shown.
    janela->prepara(QStringLiteral("Entre com a senha ") + QString::number(codigo), pedeUsuario);

    if (dialogos().executa(janela->dialogo()) != QDialog::Accepted)
        return false;

    // The operation password is checked first; a wrong one ends the attempt before the user's row
    // is read.
    if (!ConfereSenha(linha->conteudo, janela->senha(), FormaSenha::Operacao)) {
        dialogos().erro(QStringLiteral("Senha invalida"));
        return false;
    }
    // Possible only at this point: the typed text has just matched, and it is needed to compute
    // the new hash.
    if (SenhaPrecisaNovoHash(linha->conteudo))
        renovaHash(b, QStringLiteral("UPDATE Acesso SET CONTEUDO = ? WHERE FILIAL = ? AND CODIGO = ?"),
                   janela->senha(), FormaSenha::Operacao, {linha->filial, codigo});
    if (!pedeUsuario)
        return true;

    QSqlQuery q = b.executa(QStringLiteral("SELECT Codigo, Senha, Nivel, Ativo FROM Usuarios WHERE Codigo = ?"),
                            {janela->usuario()});
    if (!q.next()) {
        dialogos().mostra(QStringLiteral("Usuário não cadastrado!"));
        return false;
    }
    const QString codigoUsuario = q.value(0).toString();
    const QString senhaUsuario = q.value(1).toString();
    const QString nivel = q.value(2).toString();
    // Only an "N", in either case, marks a user as inactive; an empty or null field counts as
    // active.
    const bool ativo = q.value(3).toString().toUpper() != QLatin1String("N");
    // The values are already copied, so the read is closed before renovaHash may update the same
    // table.
    q.finish();
    if (!ConfereSenha(senhaUsuario, janela->senhaUsuario(), FormaSenha::Usuario)) {
        dialogos().mostra(QStringLiteral("A senha do usuário é inválida!"));
        return false;
    }
    // Told only to whoever knows the password, so the prompt does not say
    // which codes belong to former users.
    if (!ativo) {
        dialogos().mostra(QStringLiteral("Usuário inativo!"));
        return false;
    }
    if (SenhaPrecisaNovoHash(senhaUsuario))
        renovaHash(b, QStringLiteral("UPDATE Usuarios SET Senha = ? WHERE Codigo = ?"), janela->senhaUsuario(),
                   FormaSenha::Usuario, {codigoUsuario});

    // The context changes only after the checks have passed, so a refused attempt leaves the
    // previous user and level in place.
    c.UsuarioAtual = codigoUsuario;
    c.NivelUsuario = nivel;
    // A failure to write the log throws to AutorizaSenhaFuncao, which then answers false even
    // though both passwords matched.
    gravaLog(tabelaLog, linha->descricao, codigoUsuario);
    return true;
}

} // namespace

bool AutorizaSenhaFuncao(int codigo)
{
    // Declared outside the try block, so the texts are still there while gravaLog reads them and
    // are cleared only after the result or the error message.
    LimpaTextosLog limpa;
    try {
        return autoriza(codigo);
    } catch (const std::exception& e) {
        // A prompt that cannot read its password never lets the operation by.
        dialogos().erro(mensagemErro(e));
        return false;
    }
}

void liberaFormSenha()
{
    QPointer<QObject>& janela = objetoJanela();
    // Deleting a null pointer does nothing, so calling this without a window, or twice, is
    // harmless.
    delete janela.data();
    janela = nullptr;
}

// Two digits of year and two of month: 15 March 2024 gives "Log2403", so a new table begins each
// month.
QString TabelaLogSenhaMes(const QDate& data) { return QStringLiteral("Log") + data.toString(QStringLiteral("yyMM")); }

void defineTabelasSenhas()
{
    // The static runs the definitions once per process. If one of them throws, the initialization
    // does not count as done and the next call tries again.
    static const bool feito = [] {
        registraTabelasFilial();
        defineTabelasUsuarios();
        Catalogo& c = Catalogo::global();
        // The model is left as it is when the catalogue already has it. The monthly tables take
        // their columns from it through defineComo.
        if (!c.procura(TabelaModeloLogSenha))
            c.define(Tabela(TabelaModeloLogSenha)
                         .datetime("DataHora")
                         .str("Tabela", 20)
                         .str("Acesso", 30)
                         .str("Registro", 100)
                         .str("Operacao", 1)
                         .str("Usuario", 6));
        return true;
    }();
    (void)feito;
}

bool mostraInfUsuarioNaSenha(int fatModNf) { return fatModNf == 164; }

} // namespace krav
