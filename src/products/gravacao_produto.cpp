/*
 * Checks and carries out the save, cancel and delete of a product record. Free functions hold the
 * rules and the queries, and the ProdutoLogica methods call them in order, show their messages and
 * open the transactions. A save first runs verificaGravacao, which may ask for a password and
 * fills derived fields, and only then opens the transaction around the base class's save. The
 * description log hangs on the table's edit and post events and so takes part in that transaction.
 * Members such as nomeAntesEdicao_ and producaoAntes_ hold the values from before the edit,
 * against which changes are detected.
 */
#include "products/gravacao_produto.h"
#include "products/texto_utf8.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/resultado.h"
#include "products/cadastro_produto.h"
#include "products/instalacoes_produtos.h"
#include "products/precos_compra.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"
#include "services/log_sistema.h"
#include "ui/campo_dados.h"

#include <optional>
#include <utility>

namespace krav {

namespace {
using produtos::S;

// Table definitions are registered before the named tables are ensured; the queries below call
// this first so that their tables exist.
void garante(Banco& b, std::initializer_list<const char*> tabelas)
{
    registraTabelasProdutos();
    registraTabelasEstoque();
    for (const char* t : tabelas)
        b.garanteTabela(QString::fromLatin1(t));
}

} // namespace

// Returns the first column of the first row. An invalid QVariant means that the query gave no row.
QVariant valorPreparado(Banco& b, const QString& sql, const QVariantList& valores)
{
    Resultado r = rodaPreparada(b, sql, valores);
    return r.proxima() ? r.valor(0) : QVariant();
}

// ---- save -----------------------------------------------------------------------

QString campoObrigatorioVazio(const TextosObrigatorios& t)
{
    // The order of this list decides which message the user sees, since the search stops at the
    // first empty text. The pairs point into `t`, so they are valid only while this call runs.
    const std::pair<const QString*, const char*> ordem[] = {
        {&t.unidade, "Campo unidade padrão do produto deve ser preenchido!"},
        {&t.conversao, "Campo Conversão deve ser preenchido! Caso não exista conversão preencha com 1"},
        {&t.origem, "Campo origem do produto deve ser preenchido!"},
        {&t.tipoItem, "Campo tipo do produto deve ser preenchido!"},
        {&t.nome, "Campo nome do produto deve ser preenchido!"},
    };
    // Text made up of blanks counts as empty.
    for (const auto& [texto, mensagem] : ordem)
        if (texto->trimmed().isEmpty())
            return S(mensagem);
    return QString();
}

// The first matching list decides. In the first, altering needs the password and including does
// not; in the second, it depends on the user level being USU; an installation in neither is always
// asked.
bool pedeSenhaGravacao(int fatModNf, bool alterando, const QString& nivelUsuario)
{
    if (instalacoes::ProdutoSenhaGravarSoAlterando.contains(fatModNf))
        return alterando;
    if (instalacoes::ProdutoSenhaGravarSoUsu.contains(fatModNf))
        return nivelUsuario == QLatin1String("USU");
    return true;
}

// The current balance is last month's physical balance plus this month's entries less its exits:
// 10 stored, 5 in and 8 out give 7. The movement flag is kept apart, because entries and exits may
// cancel out and leave 0.
SaldoDesativacao saldoDesativacao(Banco& b, int filial, int codReduz, const QDate& hoje)
{
    garante(b, {"Sldpr", "Notai"});
    const QString mes = textoAnoMes(hoje.year(), hoje.month());
    const QString anterior = mesAnterior(mes);
    // Items enter below parameter 50 and leave above it; 50 moves nothing
    // but still counts as a movement. Written as the "AnoMes" index has
    // them, so the engine seeks the product's items; built once per engine.
    static QString itensDoMes[2];
    QString& itens = itensDoMes[dialeto::numeroDoMotor(b)];
    if (itens.isEmpty())
        itens = QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN Parametro < 50 THEN QUANTIDADE ELSE 0 END), "
                               "SUM(CASE WHEN Parametro > 50 THEN QUANTIDADE ELSE 0 END) FROM Notai "
                               "WHERE Filial = ? AND %1 = ? AND %2 = ?")
                    .arg(expressaoOrdem(b, b.nomeSql(QStringLiteral("ANO_MES")), TipoCampo::String, true, true),
                         expressaoOrdem(b, b.nomeSql(QStringLiteral("Cod_Reduz")), TipoCampo::Integer, true, false));
    SaldoDesativacao r;
    // Assigns the balance that the next query adds to, so the two cannot change places.
    ConsultaLinhas(b, QStringLiteral("SELECT SUM(Fisico) FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? AND Cod_Reduz = ?"),
                   {filial, anterior, codReduz}, [&](const LinhaConsulta& l) { r.saldo = l.moeda(0); });
    ConsultaLinhas(b, itens, {filial, mes, codReduz}, [&](const LinhaConsulta& l) {
        r.movimentou = l.inteiro(0) > 0;
        r.saldo += l.moeda(1) - l.moeda(2);
    });
    // The deposits come from the current month's rows, unlike the balance above, and serve only to
    // name them in the refusal. There is one entry per row, so a deposit may appear more than
    // once.
    ConsultaLinhas(b, QStringLiteral("SELECT Cod_Deposi FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? AND Cod_Reduz = ? ORDER BY Tamanho, Cod_Deposi"),
                   {filial, mes, codReduz}, [&](const LinhaConsulta& l) { r.depositos << int(l.inteiro(0)); });
    return r;
}

// An empty list means the product may be deactivated. A zero balance is not enough if the month
// had movement, and a negative balance refuses just as a positive one does. Installations in the
// exception list pass in either case.
QStringList recusaDesativacao(const SaldoDesativacao& s, int fatModNf)
{
    if ((s.saldo == Moeda() && !s.movimentou) || instalacoes::ProdutoDesativaComSaldo.contains(fatModNf))
        return {};
    QStringList r{S("Produto com saldo não pode ser desativato")};
    for (int d : s.depositos)
        r << QStringLiteral("Saldo no deposito: %1").arg(d);
    return r;
}

bool produtoTemTamanhos(Banco& b, int filial, int codReduz)
{
    garante(b, {"Tamanho"});
    // Only existence matters: the value is ignored, and a valid result means at least one size row
    // was found.
    return b.escalar(QStringLiteral("SELECT 1 FROM Tamanho WHERE Filial = ? AND Cod_Reduz = ? LIMIT 1"), {filial, codReduz}).isValid();
}

// Works out the fields that depend on others and returns them with their warnings; storing them is
// left to verificaGravacao.
Derivados derivadosGravacao(Banco& b, const DataSet& produto, int fatModNf, bool alterando, const QString& referenciaDigitada,
                            const QString& nivel1Antes, const QString& nivel2Antes)
{
    // The field access used here needs a non-const data set; this function only reads through it.
    auto& p = const_cast<DataSet&>(produto);
    const int filial = int(p[QStringLiteral("Filial")].AsInteger());
    const int codigo = int(p[QStringLiteral("Cod_Reduz")].AsInteger());
    Derivados d;
    d.grade = produtoTemTamanhos(b, filial, codigo) ? QStringLiteral("1") : QStringLiteral("0");
    d.referencia = referenciaDigitada;
    // Pads the code to six digits, 123 becoming 000123. The width is a minimum, so a longer code
    // is kept whole.
    d.nivel6 = QStringLiteral("%1").arg(codigo, 6, 10, QLatin1Char('0'));
    if (instalacoes::ProdutoReferenciaDoFornecedor.contains(fatModNf))
        d.referencia = p[QStringLiteral("RefFornec")].AsString();
    // Comes after the supplier rule and so overrides it for an installation in both lists. Levels
    // 02 and 03 with product 123 give 1 + 02 + 03 + 000123 = 10203000123. The label warning
    // appears only when an alteration changed one of the two levels.
    if (instalacoes::ProdutoReferenciaDosNiveis.contains(fatModNf)) {
        const QString n1 = p[QStringLiteral("Nivel1")].AsString();
        const QString n2 = p[QStringLiteral("Nivel2")].AsString();
        d.referencia = QStringLiteral("1") + n1 + n2 + d.nivel6;
        if (alterando && (n1 != nivel1Antes || n2 != nivel2Antes))
            d.avisos << S("A referência deste produto foi alterada. Não esqueça de imprimir novas etiquetas!");
    }
    // A zero markup adds a warning but does not stop the save.
    if (instalacoes::ProdutoAvisaMarkupZerado.contains(fatModNf) && leMoeda(p[QStringLiteral("LISTA6")]) == Moeda())
        d.avisos << S("Mark Up zerado, verifique preço de venda!");
    return d;
}

QString textoAuditoriaProduto(const QString& acao, const QString& codigo, const QString& nome, const QString& ncm,
                              const QString& producao)
{
    // "I" selects the inclusion text; any other action is worded as an edit.
    const QString prefixo = acao == QLatin1String("I") ? S("Inclusão Produto  |") : S("Edição de Produto  |");
    return prefixo + codigo + QLatin1Char('|') + nome + QStringLiteral(" |Class Fisc ") + ncm + QStringLiteral(" |Producao: ")
        + producao;
}

void registraAlteracaoDescricao(Banco& b, int filial, int codReduz, const QString& nomeAnterior, const QDate& hoje)
{
    garante(b, {"Sped_AlteraProduto"});
    // Converted once for the engine, so the UPDATE searches for the same day value that the INSERT
    // would write.
    const QVariant dia = b.paraMotor(hoje, TipoCampo::Date);
    const int mudadas = b.executa(QStringLiteral("UPDATE Sped_AlteraProduto SET Descricao = ? WHERE Filial = ? AND Cod_Reduz = ? "
                                                 "AND DataAlteracao = ?"),
                                  {nomeAnterior, filial, codReduz, dia})
                            .numRowsAffected();
    // The row is keyed by product and day: a further change on the same day updates it, and a new
    // row is added only when the update touched none.
    if (mudadas <= 0)
        b.executa(QStringLiteral("INSERT INTO Sped_AlteraProduto (Filial, Cod_Reduz, DataAlteracao, Descricao) VALUES (?, ?, ?, ?)"),
                  {filial, codReduz, dia, nomeAnterior});
}

// ---- delete ---------------------------------------------------------------------

bool produtoMovimentado(Banco& b, int codReduz)
{
    garante(b, {"Notai"});
    // The items are keyed by branch first: each branch is one seek on
    // "Reduzido", and the next branch one seek past it.
    static QString sondas[2];
    // Kept per engine because the index expression in the text depends on the engine's dialect.
    QString& sonda = sondas[dialeto::numeroDoMotor(b)];
    if (sonda.isEmpty())
        sonda = QStringLiteral("SELECT 1 FROM Notai WHERE Filial = ? AND %1 = ? LIMIT 1")
                    .arg(expressaoOrdem(b, b.nomeSql(QStringLiteral("Cod_Reduz")), TipoCampo::Integer, true, false));
    // With branches 1 and 3 the loop probes 1, then 3, and ends when no greater branch is found.
    // An empty table gives null at once and the answer is false. The search covers all branches,
    // not only the product's own.
    QVariant filial = ConsultaValor(b, QStringLiteral("SELECT MIN(Filial) FROM Notai"), {});
    while (!filial.isNull() && filial.isValid()) {
        if (ConsultaValor(b, sonda, {filial, codReduz}).isValid())
            return true;
        filial = ConsultaValor(b, QStringLiteral("SELECT MIN(Filial) FROM Notai WHERE Filial > ?"), {filial});
    }
    return false;
}

// Opens no transaction of its own; BotaoExcluirClick calls it inside the one that also deletes the
// product.
void excluiDependentesProduto(Banco& b, int filial, int codReduz)
{
    garante(b, {"Aliqbase", "Tamanho"});
    for (const char* t : {"Aliqbase", "Tamanho"})
        b.executa(QStringLiteral("DELETE FROM %1 WHERE Filial = ? AND Cod_Reduz = ?").arg(QString::fromLatin1(t)), {filial, codReduz});
}

// ---- the registry's save, cancel and delete -------------------------------------

void ProdutoLogica::ligaLogDescricao()
{
    // The handler already installed is kept and called first, so this adds to the event without
    // replacing what was there.
    auto antesEdicao = Tabela.BeforeEdit;
    Tabela.BeforeEdit = [this, antesEdicao](DataSet& ds) {
        if (antesEdicao)
            antesEdicao(ds);
        nomeAntesEdicao_ = ds[QStringLiteral("NOME1")].AsString();
        edicaoIniciada_ = true;
    };
    // Within the post's transaction: the log row goes or stays with it.
    auto aposGravar = Tabela.AfterPost;
    Tabela.AfterPost = [this, aposGravar](DataSet& ds) {
        if (aposGravar)
            aposGravar(ds);
        // Reads the flag and clears it in one step. A post that no edit preceded, such as an
        // inclusion, therefore logs nothing, and an old name cannot be compared with a later
        // record.
        const bool iniciada = std::exchange(edicaoIniciada_, false);
        if (iniciada && nomeAntesEdicao_ != ds[QStringLiteral("NOME1")].AsString())
            registraAlteracaoDescricao(ds.banco(), int(ds[QStringLiteral("Filial")].AsInteger()),
                                       int(ds[QStringLiteral("Cod_Reduz")].AsInteger()), nomeAntesEdicao_, QDate::currentDate());
    };
}

// Runs from the cheapest check to the field changes: required fields, password, balance for
// deactivation, derived fields, price rule. False stops the save, and the user has been told why
// or has not passed the password.
bool ProdutoLogica::verificaGravacao()
{
    const int fat = contexto().FatModNf;
    const bool alterando = Modo == QLatin1String("A");
    const QString falta = campoObrigatorioVazio({Tabela[QStringLiteral("UNID_PAD")].AsString(),
                                                 Tabela[QStringLiteral("CONVERSAO")].AsString(),
                                                 Tabela[QStringLiteral("SIT_TRIBUT")].AsString(),
                                                 Tabela[QStringLiteral("TipoItemSped")].AsString(),
                                                 Tabela[QStringLiteral("NOME1")].AsString()});
    if (!falta.isEmpty()) {
        dialogos().avisa(falta);
        return false;
    }
    const QString codigo = Tabela[QStringLiteral("Cod_Reduz")].AsString();
    if (pedeSenhaGravacao(fat, alterando, contexto().NivelUsuario)) {
        // Installations with a password rule of their own skip this. For the others the context
        // must be filled before senha is called, so that the password log can tell the mode, table
        // and product.
        if (!instalacoes::ProdutoSenhaGravarSoAlterando.contains(fat) && !instalacoes::ProdutoSenhaGravarSoUsu.contains(fat)) {
            Contexto& c = contexto();
            c.OperacaoLogSenha = Modo;
            c.TabelaLogSenha = QStringLiteral("ESTPROMA");
            c.RegistroLogSenha = QStringLiteral("Produto: ") + codigo;
        }
        if (!senha(58))
            return false;
    }
    Banco& b = Tabela.banco();
    const int filial = int(Tabela[QStringLiteral("Filial")].AsInteger());
    // Tested whenever the record is saved with situation 0, not only when it has just changed to
    // it.
    if (Tabela[QStringLiteral("SITUACAO")].AsString() == QLatin1String("0")) {
        SaldoDesativacao saldo;
        if (!executaComAviso([&] { saldo = saldoDesativacao(b, filial, codigo.toInt(), QDate::currentDate()); }))
            return false;
        const QStringList recusa = recusaDesativacao(saldo, fat);
        // All the refusal messages are shown, the deposits included, before the save is given up.
        for (const QString& m : recusa)
            dialogos().avisa(m);
        if (!recusa.isEmpty())
            return false;
    }
    Derivados d;
    // Reads the product's sizes and sets two table fields, so a database error is reported and
    // ends the save here, before any transaction is open.
    if (!executaComAviso([&] {
            d = derivadosGravacao(b, Tabela, fat, alterando, valor(QStringLiteral("edReferencia")).toString(), nivel1Antes_,
                                  nivel2Antes_);
            Tabela[QStringLiteral("GRADE")].SetAsString(d.grade);
            Tabela[QStringLiteral("Nivel6")].SetAsString(d.nivel6);
        }))
        return false;
    // The reference goes back to the window's field, the same one it was read from, and not
    // straight into the table.
    defineValor(QStringLiteral("edReferencia"), d.referencia);
    if (instalacoes::MargemSobreCustoIntermediario.contains(fat))
        aplicaRegraPreco(&RegraPrecoVenda);
    // These are notices only; the save goes on after them.
    for (const QString& m : d.avisos)
        dialogos().avisa(m);
    return true;
}

bool ProdutoLogica::BotaoGravarClick()
{
    if (!editando())
        return false;
    // Every question is asked before the transaction opens; the post, its
    // audit rows, the description log and the client prices go together.
    if (!verificaGravacao())
        return false;
    // Both are copied before the base save, because the audit test and the copy to the stores need
    // the mode in which this save began.
    const QString modo = Modo;
    const QString producao = Tabela[QStringLiteral("Producao")].AsString();
    {
        Transacao tr(Tabela.banco());
        // Returning here, or when the commit fails below, leaves the transaction unconfirmed, so
        // the steps inside it are not kept in part.
        if (!CadastroLogica::BotaoGravarClick())
            return false;
        // Audited only for an alteration that changed the production field; an inclusion has no
        // earlier value to compare.
        if (modo == QLatin1String("A") && producao != producaoAntes_) {
            const Contexto& c = contexto();
            GravaLogSistema(c.FilialAtual, config().janelaAuditoria, QStringLiteral("E"), c.UsuarioAtual, QString(),
                            QStringLiteral("Edição de Produto Campo Produto Produção alterado de  ") + producaoAntes_
                                + QStringLiteral(" para ") + producao);
        }
        if (!executaComAviso([&] { tr.confirma(); }))
            return false;
    }
    cancelarHabilitado_ = true;
    // Updated after the commit, so a failed save leaves the previously remembered values as they
    // were.
    lembrados_.vazio = false;
    lembrados_.niveis.clear();
    for (int n = 1; n <= 5; ++n)
        lembrados_.niveis << Tabela[QStringLiteral("Nivel%1").arg(n)].Value();
    lembrados_.marca = {Tabela[QStringLiteral("MARCA")].Value()};
    lembrados_.nome1 = {Tabela[QStringLiteral("NOME1")].Value()};
    lembrados_.clasFisc = {Tabela[QStringLiteral("CLAS_FISC")].Value()};
    // Runs once the transaction is closed, so a failure in the copy cannot undo the product
    // already saved. It needs the saved mode from above.
    copiaParaLojas(modo);
    abas_ = {};
    return true;
}

void ProdutoLogica::BotaoCancelarClick()
{
    // After a clone the window keeps "Cancelar" off; closing still cancels.
    cancelarHabilitado_ = true;
    precosCliente_.descarta();
    listasLiberadas_ = false;
    const int fat = contexto().FatModNf;
    if (editando() && Modo == QLatin1String("I")) {
        // The included product's row and its purchase-price row go together.
        const QVariantList chave{Tabela[QStringLiteral("Filial")].Value(), Tabela[QStringLiteral("Cod_Reduz")].Value()};
        Banco& b = Tabela.banco();
        // Stays empty if the transaction cannot be opened; the cancel still goes ahead, and the
        // confirmation below is then skipped.
        std::optional<Transacao> tr;
        executaComAviso([&] {
            tr.emplace(b);
            if (instalacoes::ProdutoCancelaPrecos.contains(fat)) {
                b.garanteTabela(QStringLiteral("Precos"));
                b.executa(QStringLiteral("DELETE FROM PRECOS WHERE FILIAL = ? AND COD_REDUZ = ?"), chave);
            }
        });
        CadastroLogica::BotaoCancelarClick();
        if (tr)
            executaComAviso([&] { tr->confirma(); });
        // The tab is shown again after the commit so that it no longer displays the purchase
        // prices just deleted.
        if (abaPrecos_ && instalacoes::ProdutoCancelaPrecos.contains(fat))
            executaComAviso([&] { abaPrecos_->mostra(); });
    } else {
        CadastroLogica::BotaoCancelarClick();
    }
    // Without this a cancelled edit would leave the flag set, and a later inclusion could be
    // logged as a change of name.
    edicaoIniciada_ = false;
    abas_ = {};
}

bool ProdutoLogica::BotaoExcluirClick()
{
    // Deleting needs an open table with a current row and no edit in progress.
    if (!acessoLiberado() || editando() || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    if (!direito(config().direitoExcluir))
        return false;
    if (dialogos().confirma(QString::fromUtf8("Confirma exclusao do registro?\r\rNa tela a seguir, informe o motivo da exclusão com no "
                                              "mínimo 10 caracteres..."))
        != Botao::Sim)
        return false;
    const QString motivo =
        dialogos().entrada(QString::fromUtf8("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"), QString(), false).value_or(QString());
    // A closed dialog arrives as empty text and is refused here with the same message. The length
    // is taken as typed, blanks included.
    if (motivo.size() < 10) {
        dialogos().erro(QString::fromUtf8("ATENÇÃO : Produto não excluido, você precisa informar o motivo da exclusão... tente novamente!"));
        return false;
    }
    Banco& b = Tabela.banco();
    const int filial = int(Tabela[QStringLiteral("Filial")].AsInteger());
    const int codigo = int(Tabela[QStringLiteral("Cod_Reduz")].AsInteger());
    // Starts as true so that only a completed search can clear the way for the deletion.
    bool movimentado = true;
    if (!executaComAviso([&] { movimentado = produtoMovimentado(b, codigo); }))
        return false;
    if (movimentado) {
        dialogos().avisa(QString::fromUtf8("Item possui movimentação, impossível excluir!!!"));
        return false;
    }
    // The audit row is written only once the checks have passed, with the
    // rows it tells of.
    const QString texto = QString::fromUtf8("Exclusão de Produto  |") + QString::number(codigo) + QStringLiteral(" |")
        + Tabela[QStringLiteral("NOME1")].AsString() + QStringLiteral(" |Class Fisc ") + Tabela[QStringLiteral("CLAS_FISC")].AsString()
        + QStringLiteral("|Motivo:") + motivo;
    // Dependent rows, audit row and product stand or fall together, with the commit last. The
    // audit text was put together beforehand, while the product was still the current row.
    const bool feito = executaComAviso([&] {
        Transacao tr(b);
        excluiDependentesProduto(b, filial, codigo);
        const Contexto& c = contexto();
        GravaLogSistema(c.FilialAtual, config().janelaAuditoria, QStringLiteral("X"), c.UsuarioAtual, QString(), texto);
        Tabela.Delete();
        tr.confirma();
    });
    if (!feito)
        return false;
    dialogos().informa(QStringLiteral("Produto excluido com sucesso!!!"));
    return true;
}

// True lets the field be used without a question. Only an alteration in the listed installations
// asks for password 58, the same one as the save, and a refusal returns false.
bool ProdutoLogica::DBEdit67Enter()
{
    if (!editando() || Modo != QLatin1String("A") || !instalacoes::ProdutoEmpenhoComSenha.contains(contexto().FatModNf))
        return true;
    return senha(58);
}

} // namespace krav
