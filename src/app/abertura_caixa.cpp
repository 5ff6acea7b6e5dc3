/*
 * Inserts a cash-opening row in memory, checks the user who confirms it and posts it. The calls go
 * FormShow, then Button1Click as often as needed, then FormClose; between them tbFech stays in
 * insert state, and that pending row is what the methods share. A refused or failed attempt leaves
 * it pending for another try, while Button2Click and FormClose cancel it.
 */
#include "app/abertura_caixa.h"

#include "core/dialogos.h"
#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "services/hash_senha.h"
#include "services/tabelas_servicos.h"
#include "services/usuarios.h"

namespace krav {

void defineTabelaFechCaix()
{
    // The static's initialiser runs once per process, so each AberturaCaixa can call this. A
    // layout of the same name already in the catalog is left as it is.
    static const bool feito = [] {
        Catalogo& c = Catalogo::global();
        // The closing fields are the till's; they are declared here so that
        // the row has them from the day it is opened.
        if (!c.procura(QStringLiteral("FechCaix")))
            c.define(Tabela("FechCaix")
                         .date("Data")
                         .flt("Vlr_Abertura")
                         .flt("Vlr_Fechamento")
                         .flt("Vlr_Devolucao")
                         .flt("Vlr_Entradas")
                         .str("Usu_Abertura", 6)
                         .str("Usu_Fechamento", 6)
                         .chave("Data"));
        return true;
    }();
    (void)feito;
}

AberturaCaixa::AberturaCaixa(Banco* banco) : tbFech(QStringLiteral("FechCaix"), banco), QUsuario(banco)
{
    defineTabelaFechCaix();
    defineTabelasUsuarios();
    tbFech.Name = QStringLiteral("tbFech");
    QUsuario.Name = QStringLiteral("QUsuario");
    tbFech.AfterOpen = [](DataSet& ds) {
        for (const char* campo : {"Vlr_Abertura", "Vlr_Fechamento", "Vlr_Devolucao", "Vlr_Entradas"})
            ds[QLatin1String(campo)].DisplayFormat = MascaraValorCaixa;
    };
    // The handler keeps this object's address, which stays valid because the class cannot be
    // copied.
    tbFech.AfterPost = [this](DataSet& ds) { tbFechAfterPost(ds); };
    QUsuario.SetSQL(QStringLiteral("SELECT * FROM USUARIOS WHERE CODIGO = :P-COD"));
    garanteTabelasAoAbrir(QUsuario, {QStringLiteral("Usuarios")});
}

AberturaCaixa::~AberturaCaixa()
{
    // An exception leaving a destructor would end the program, so a failed close is dropped.
    try {
        FormClose();
    } catch (...) {
    }
}

void AberturaCaixa::FormShow(const QDate& dia, double valorAnterior)
{
    tbFech.Open();
    // Nothing is written yet: the row exists in the open table until Post or Cancel.
    tbFech.Insert();
    tbFech["Data"].SetAsDate(dia);
    tbFech["Vlr_Abertura"].SetAsFloat(valorAnterior);
}

AberturaCaixa::Resultado AberturaCaixa::Button1Click(const QString& usuario, const QString& senha)
{
    QString senhaGuardada;
    bool ativo = true;
    try {
        // Closed first so that the query runs again with the user typed this time, not with the
        // rows of an earlier attempt.
        QUsuario.Close();
        QUsuario.ParamByName(QStringLiteral("P-COD"), usuario);
        QUsuario.Open();
        if (!QUsuario.IsEmpty()) {
            senhaGuardada = QUsuario[QStringLiteral("Senha")].AsString();
            // Only "N", in either case, marks a user as inactive; a blank field counts as active.
            ativo = QUsuario[QStringLiteral("Ativo")].AsString().toUpper() != QLatin1String("N");
        }
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
        return Resultado::Falhou;
    }
    // Tested after the try so that an unknown user and a failed query get different messages and
    // results.
    if (QUsuario.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Usuário não cadastrado!"));
        return Resultado::UsuarioNaoCadastrado;
    }
    if (!ConfereSenha(senhaGuardada, senha, FormaSenha::Usuario)) {
        dialogos().mostra(QStringLiteral("Senha do Usuário é inválida!"));
        return Resultado::SenhaInvalida;
    }
    // As at the operation-password prompts: a user taken off the registry's
    // active list no longer opens the till.
    if (!ativo) {
        dialogos().mostra(QStringLiteral("Usuário inativo!"));
        return Resultado::UsuarioInativo;
    }
    if (dialogos().confirma(QStringLiteral("Confirma a abertura do CAIXA?")) != Botao::Sim)
        return Resultado::NaoConfirmado;
    try {
        // Filled in only after the confirmation, so a "No" leaves the pending row without a user.
        tbFech["Usu_Abertura"].SetAsString(usuario);
        tbFech.Post();
    } catch (const std::exception& e) {
        // The row stays proposed, so the user may try again or decline.
        dialogos().erro(mensagemErro(e));
        return Resultado::Falhou;
    }
    return Resultado::Aberto;
}

void AberturaCaixa::Button2Click()
{
    if (tbFech.Active())
        tbFech.Cancel();
}

void AberturaCaixa::FormClose()
{
    // A posted row leaves the table in browse state and is kept; a table still inserting has its
    // row cancelled before the close.
    if (tbFech.Active() && tbFech.State() != dsBrowse)
        tbFech.Cancel();
    tbFech.Close();
    QUsuario.Close();
}

void AberturaCaixa::tbFechAfterPost(DataSet& ds)
{
    // The event passes the base type, and FlushBuffers is called on a Table.
    if (auto* t = dynamic_cast<Table*>(&ds))
        t->FlushBuffers();
}

} // namespace krav
