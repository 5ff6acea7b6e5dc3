/*
 * Reverses an issued NF-e by copying its rows under a new number and today's date, and starts two
 * further NF-e actions, the item import and the correction letter. BotaoEstornoNFeClick gathers
 * the user's answers into a PedidoEstorno, locks the branch row and opens the transaction in which
 * the number is raised and GravaEstornoNfe runs. That routine copies headers and items with INSERT
 * ... SELECT through `Copia`, then works out the taxes from the source's items and writes them
 * over the copies. The order matters: the copies must exist before their taxes are written, and
 * the branch lock is released only after the commit.
 */
#include "nfe/estorno_nfe.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/impostos/impostos_rotinas.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/itens/escrita_itens.h"
#include "invoicing/tela/movfatura_logica.h"
#include "nfe/acoes_nfe.h"
#include "nfe/gerenciador_nfe.h"
#include "services/copia.h"
#include "services/registro.h"

#include <QHash>
#include <map>

namespace krav {

namespace {

// A number alone does not identify a document, since the same number can exist under several
// types, clients and dates. The joins between a document and its extension are built from this
// list.
const char* const kChaveDocumento[] = {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"};

// Calls the hook if one is set. "cabecalho" and "itens" are reached before the commit,
// "confirmada" after it.
void marco(const char* nome)
{
    if (servicosGravacaoNota().marco)
        servicosGravacaoNota().marco(nome);
}

/// The rows of a table copied with some columns changed.
class Copia {
public:
    // Keeps references to the database and to the catalogue's definition, so an object is meant
    // for one chained statement that ends in `executa`.
    Copia(Banco& b, const QString& tabela) : b_(b), def_(Catalogo::global().obtem(tabela)) {}

    /// A value bound in the select list, typed as the column.
    Copia& valor(const QString& campo, const QVariant& v)
    {
        // The change is stored under the catalogue's name in lower case, so two spellings of a
        // column meet in one entry and the later call replaces the earlier. The marker carries the
        // column's type because a bare "?" in a select list gives the engine nothing to infer it
        // from.
        const DefCampo* c = campo_(campo);
        trocas_.insert(c->nome.toLower(), {dialeto::marcadorTipado(b_, c->tipo), {b_.paraMotor(v, c->tipo)}});
        return *this;
    }
    // The SQL goes into the select list as written. Each "?" in it needs its value in `valores`,
    // in the same order.
    Copia& expressao(const QString& campo, const QString& sql, const QVariantList& valores = {})
    {
        trocas_.insert(campo_(campo)->nome.toLower(), {sql, valores});
        return *this;
    }
    /// An extension row takes its document's key (and item) from the row
    /// `s` it hangs on, whether the source had its extension or not.
    Copia& chaveDaOrigem(bool item)
    {
        // The number and entry date are not taken from `s`, because the copy changes them: the
        // caller sets both with `valor`.
        for (const char* k : {"Filial", "Tipo_Nota", "Cod_Clifor"})
            expressao(QString::fromLatin1(k), QStringLiteral("s.") + QLatin1String(k));
        if (item)
            expressao(QStringLiteral("Num_Item"), QStringLiteral("s.Num_Item"));
        return *this;
    }
    // `alias` names the row that unchanged columns are read from, and `valoresDe` fills the
    // markers of the FROM and WHERE text. For the headers, the result is the count that
    // GravaEstornoNfe returns.
    int executa(const QString& alias, const QString& de, const QVariantList& valoresDe)
    {
        return InsereCopiaLinhas(b_, def_, QString(), alias, trocas_, de, valoresDe);
    }

private:
    // A column the catalogue does not know throws, which ends the reversal before the commit; it
    // also lets the callers use the pointer without a test.
    const DefCampo* campo_(const QString& nome) const
    {
        const DefCampo* c = def_.campo(nome);
        if (!c)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(nome, def_.nome));
        return c;
    }
    Banco& b_;
    const DefTabela& def_;
    QHash<QString, TrocaColuna> trocas_;
};

/// "s.Filial = e.Filial AND ..." over the document key (and more fields).
QString ligacao(const QString& a, const QString& b, bool comItem)
{
    QStringList partes;
    for (const char* k : kChaveDocumento)
        partes << QStringLiteral("%1.%3 = %2.%3").arg(a, b, QLatin1String(k));
    // Without the item number, each item would pair with the extension rows of all the items of
    // its document.
    if (comItem)
        partes << QStringLiteral("%1.Num_Item = %2.Num_Item").arg(a, b);
    return partes.join(QStringLiteral(" AND "));
}

/// The source's documents: its number, client and date, any type.
QString ondeOrigem(const QString& alias)
{
    // The four markers are filled by `origem`, in the order branch, number, client, date. Leaving
    // out the type makes the type-1 header and its type-2 twin go through the copy together.
    return QStringLiteral("WHERE %1.Filial = ? AND %1.Num_Nota = ? AND %1.Cod_Clifor = ? AND %1.DT_ENTRADA = ?").arg(alias);
}

// The SQL form of `cfopEstorno`; both must follow the same rule. 5102 becomes 1102, 1102 becomes
// 5102 and 6102 becomes 2102. Zero and null stay as they are, otherwise 0 would turn into 4000.
QString cfopTrocado(const QString& coluna)
{
    return QStringLiteral("CASE WHEN COALESCE(%1, 0) = 0 THEN %1 WHEN %1 < 5001 THEN %1 + 4000 ELSE %1 - 4000 END").arg(coluna);
}

/// One item of the copies as the taxes read it.
struct ItemEstorno {
    int tipoNota = 0, numItem = 0, cfop = 0;
    QString complemento, origem, flagIpi, flagPis, flagCofins;
    Moeda quantidade, basePis, percPis, baseCofins, percCofins;
    bool temProduto = false;
    // Null in the product's record is kept apart from a rate of zero, so the tax calculation can
    // tell "no rate given" from "rate 0".
    std::optional<Moeda> percPisProduto, percCofinsProduto;
    QString pisAliqQtd, cofinsAliqQtd;
};

std::optional<Moeda> moedaOpcional(const QSqlQuery& q, int i)
{
    return q.isNull(i) ? std::nullopt : std::optional(Moeda::deDouble(q.value(i).toDouble()));
}

// Reads the source's items, not the copies, and turns the CFOP in the query itself. Values and
// quantities are therefore those of the reversed invoice, while the tax flags belong to the
// operation the copy will carry.
std::vector<ItemEstorno> leItens(Banco& b, const QVariantList& origem)
{
    for (const char* t : {"Estproma", "Natuoper"})
        b.garanteTabela(QString::fromLatin1(t));
    const QString cfop = cfopTrocado(QStringLiteral("i.Nat_Oper"));
    // The nature of operation is looked up by the turned CFOP and its complement, a null
    // complement counting as ''. The outer joins keep items that lack an extension, a product or a
    // nature.
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT i.Tipo_Nota, i.Num_Item, %1, i.ComplNatOp, i.QUANTIDADE, e.VlrBasePis, e.PercPis, "
                       "e.VlrBaseCofins, e.PercCofins, p.Cod_Reduz, p.SIT_TRIBUT, p.PercPis, p.PisAliqQtd, p.PercCofins, "
                       "p.CofinsAliqQtd, n.IPI, n.PIS, n.COFINS FROM Notai i "
                       "LEFT JOIN NOTAI3 e ON %2 "
                       "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                       "LEFT JOIN Natuoper n ON n.Cod_NatOpe = %1 AND n.COMPLNATOP = COALESCE(i.ComplNatOp, '') ")
                .arg(cfop, ligacao(QStringLiteral("e"), QStringLiteral("i"), true))
            + ondeOrigem(QStringLiteral("i")),
        origem);
    std::vector<ItemEstorno> r;
    while (q.next()) {
        ItemEstorno i;
        i.tipoNota = q.value(0).toInt();
        i.numItem = q.value(1).toInt();
        i.cfop = q.value(2).toInt();
        i.complemento = q.value(3).toString();
        i.quantidade = Moeda::deDouble(q.value(4).toDouble());
        i.basePis = Moeda::deDouble(q.value(5).toDouble());
        i.percPis = Moeda::deDouble(q.value(6).toDouble());
        i.baseCofins = Moeda::deDouble(q.value(7).toDouble());
        i.percCofins = Moeda::deDouble(q.value(8).toDouble());
        // Column 9 is the product's join key, null only when the product was not found.
        i.temProduto = !q.isNull(9);
        i.origem = q.value(10).toString();
        i.percPisProduto = moedaOpcional(q, 11);
        i.pisAliqQtd = q.value(12).toString();
        i.percCofinsProduto = moedaOpcional(q, 13);
        i.cofinsAliqQtd = q.value(14).toString();
        // An item without a CFOP keeps its three flags empty, even if the nature table had a row
        // for code 0.
        if (i.cfop != 0) {
            i.flagIpi = q.value(15).toString();
            i.flagPis = q.value(16).toString();
            i.flagCofins = q.value(17).toString();
        }
        r.push_back(std::move(i));
    }
    return r;
}

/// The IPI code, COFINS and PIS of an item under its turned CFOP.
EscritaImposto impostosDoItem(const ItemEstorno& i)
{
    // One routine serves COFINS and PIS, which differ only in the arguments. The product's rate
    // and its by-quantity setting are passed only when the product was found; otherwise the entry
    // keeps its defaults.
    auto contribuicao = [&](const Contribuicao& c, const QString& flag, Moeda base, Moeda perc,
                            const std::optional<Moeda>& percProduto, const QString& aliqQtd) {
        EntradaContribuicao e;
        e.flag = flag;
        e.origem = i.origem;
        e.base = base;
        e.perc = perc;
        if (i.temProduto) {
            e.percProduto = percProduto;
            e.aliqQtdProduto = aliqQtd;
        }
        e.quantidade = i.quantidade;
        return calculaContribuicao(c, e);
    };
    EscritaImposto r;
    // The result has two halves: `item` holds columns for Notai and `extensao` columns for NOTAI3.
    // `mescla` adds each contribution to what is already defined.
    r.extensao.define(QStringLiteral("SitTribut_Ipi"), cstIpi(i.cfop, i.flagIpi, i.origem));
    r.mescla(contribuicao(contribuicaoCofins(), i.flagCofins, i.baseCofins, i.percCofins, i.percCofinsProduto,
                          i.cofinsAliqQtd));
    r.mescla(contribuicao(contribuicaoPis(), i.flagPis, i.basePis, i.percPis, i.percPisProduto, i.pisAliqQtd));
    return r;
}

// Addresses the new document by its new number and today's date, so the copies of Notai and NOTAI3
// must already be there.
void gravaImpostos(Banco& b, const PedidoEstorno& p, int numero, const std::vector<ItemEstorno>& itens)
{
    // One pair of writers per document type, since the type is part of the key each writer is
    // built with. The first of the pair writes Notai, the second NOTAI3.
    std::map<int, std::pair<EscritaLinhasItens, EscritaLinhasItens>> porTipo;
    const QVariant hoje = b.paraMotor(p.hoje, TipoCampo::Date);
    for (const ItemEstorno& i : itens) {
        auto it = porTipo.find(i.tipoNota);
        if (it == porTipo.end()) {
            const QVariantList chave{p.filial, numero, i.tipoNota, p.codClifor, hoje};
            // Piecewise construction places the pair in the map together with its key. Later items
            // of the same type find it and reuse its two writers.
            it = porTipo
                     .emplace(std::piecewise_construct, std::forward_as_tuple(i.tipoNota),
                              std::forward_as_tuple(EscritaLinhasItens(b, QStringLiteral("Notai"), chave, false),
                                                    EscritaLinhasItens(b, QStringLiteral("NOTAI3"), chave, false)))
                     .first;
        }
        const EscritaImposto e = impostosDoItem(i);
        it->second.first.grava(i.numItem, e.item);
        it->second.second.grava(i.numItem, e.extensao);
    }
}

} // namespace

// Swaps the outgoing and incoming sides of a CFOP: 5102 gives 1102, 2102 gives 6102, and 0 stays
// 0. A change here must also be made in `cfopTrocado`, which does the same inside the SQL.
int cfopEstorno(int cfop)
{
    if (cfop == 0)
        return 0;
    return cfop < 5001 ? cfop + 4000 : cfop - 4000;
}

// The unnamed Transacao parameter makes the caller show that a transaction is open; nothing is
// committed here. Returns the number of headers copied, 2 for an invoice with its type-2 twin.
int GravaEstornoNfe(Banco& b, Transacao&, const PedidoEstorno& p, int numero)
{
    registraTabelasMovPed();
    for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3", "Obserfat", "Clifor", "Filial"})
        b.garanteTabela(QString::fromLatin1(t));
    const QVariantList origem{p.filial, p.numNota, p.codClifor, b.paraMotor(p.dtEntrada, TipoCampo::Date)};
    // The tax regime is the branch's present one, not the one stored with the source.
    const QString crt =
        b.escalar(QStringLiteral("SELECT Crt_CodRegTributario FROM Filial WHERE Filial = ?"), {p.filial}).toString();

    // Columns not named here come over unchanged. The access key and protocol are cleared because
    // they belong to the source's authorisation and the new document has yet to be sent. The state
    // is read from the client's current record.
    const int documentos =
        Copia(b, QStringLiteral("Notas"))
            .valor(QStringLiteral("Num_Nota"), numero)
            .valor(QStringLiteral("DT_ENTRADA"), p.hoje)
            .valor(QStringLiteral("DT_EMISSAO"), p.hoje)
            .valor(QStringLiteral("SISTEMA"), QStringLiteral("F"))
            .valor(QStringLiteral("Est_Hist"), p.estHist)
            .expressao(QStringLiteral("ESTADO"),
                       QStringLiteral("(SELECT c.ESTADO FROM Clifor c WHERE c.Filial = s.Filial AND c.Cod_Clifor = "
                                      "s.Cod_Clifor)"))
            .valor(QStringLiteral("SERIE"), QStringLiteral(" "))
            .valor(QStringLiteral("Emitente"), QStringLiteral("P"))
            .expressao(QStringLiteral("ChaveAcesso"), QStringLiteral("NULL"))
            .expressao(QStringLiteral("Protocolo"), QStringLiteral("NULL"))
            .expressao(QStringLiteral("Nat_Oper"), cfopTrocado(QStringLiteral("s.Nat_Oper")))
            .executa(QStringLiteral("s"), QStringLiteral("FROM Notas s ") + ondeOrigem(QStringLiteral("s")), origem);

    // Each header gets its extension, a copy of the source's when it has one.
    Copia(b, QStringLiteral("NOTAS3"))
        .chaveDaOrigem(false)
        .valor(QStringLiteral("Num_Nota"), numero)
        .valor(QStringLiteral("DT_ENTRADA"), p.hoje)
        .valor(QStringLiteral("CrtFilial"), crt)
        .valor(QStringLiteral("ModeloNFe"), QStringLiteral("55"))
        .valor(QStringLiteral("NfReferenciada_Modelo"), QStringLiteral("55"))
        .valor(QStringLiteral("RefNfe"), p.chaveAcesso)
        .valor(QStringLiteral("FinalidadeNFe"), 3)
        .valor(QStringLiteral("Status"), QStringLiteral("Estorno"))
        .executa(QStringLiteral("e"),
                 QStringLiteral("FROM Notas s LEFT JOIN NOTAS3 e ON ") + ligacao(QStringLiteral("e"), QStringLiteral("s"), false)
                     + QLatin1Char(' ') + ondeOrigem(QStringLiteral("s")),
                 origem);
    marco("cabecalho");

    // Items whose stock history moves no stock (50) keep it.
    const QString parametro =
        QStringLiteral("CASE WHEN s.Parametro = 50 THEN s.Parametro ELSE %1 END").arg(dialeto::marcadorTipado(b, TipoCampo::Smallint));
    // `Parametro` goes through an expression because a plain value would overwrite the 50 as well.
    // With a chosen parameter of 10, an item with 50 keeps 50 and an item with 3 gets 10.
    Copia(b, QStringLiteral("Notai"))
        .valor(QStringLiteral("Num_Nota"), numero)
        .valor(QStringLiteral("DT_ENTRADA"), p.hoje)
        .expressao(QStringLiteral("Nat_Oper"), cfopTrocado(QStringLiteral("s.Nat_Oper")))
        .expressao(QStringLiteral("Parametro"), parametro, {p.paramHist})
        .executa(QStringLiteral("s"), QStringLiteral("FROM Notai s ") + ondeOrigem(QStringLiteral("s")), origem);
    // Starts from Notai, so an item whose source had no extension still gets its NOTAI3 row, with
    // the key taken from the item.
    Copia(b, QStringLiteral("NOTAI3"))
        .chaveDaOrigem(true)
        .valor(QStringLiteral("Num_Nota"), numero)
        .valor(QStringLiteral("DT_ENTRADA"), p.hoje)
        .executa(QStringLiteral("e"),
                 QStringLiteral("FROM Notai s LEFT JOIN NOTAI3 e ON ") + ligacao(QStringLiteral("e"), QStringLiteral("s"), true)
                     + QLatin1Char(' ') + ondeOrigem(QStringLiteral("s")),
                 origem);
    // Runs after both copies because it writes to rows they create. Reading from `origem` means
    // the tax columns already copied do not matter.
    gravaImpostos(b, p, numero, leItens(b, origem));
    marco("itens");

    // The reversed document is marked, and the reason goes with the new one.
    const QVariantList fonte{p.filial, p.numNota, p.tipoNota, p.codClifor, b.paraMotor(p.dtEntrada, TipoCampo::Date)};
    const QString onde =
        QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    // No row touched means the source has no NOTAS3 row yet, so one is inserted with just the key
    // and the status.
    if (b.executaPreparada(QStringLiteral("UPDATE NOTAS3 SET Status = 'Estornada'") + onde, fonte).numRowsAffected() == 0)
        b.executaPreparada(QStringLiteral("INSERT INTO NOTAS3 (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Status) "
                                          "VALUES (?, ?, ?, ?, ?, 'Estornada')"),
                           fonte);
    // The reason is cut to the column's length from the catalogue, or to 100 characters when the
    // column is not declared there. The Obserfat row has no type, so one row serves all the copied
    // headers.
    const DefCampo* obs = Catalogo::global().obtem(QStringLiteral("Obserfat")).campo(QStringLiteral("OBSERFAT"));
    b.executaPreparada(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                      "VALUES (?, ?, ?, ?, 1, ?)"),
                       {p.filial, p.codClifor, numero, b.paraMotor(p.hoje, TipoCampo::Date),
                        p.motivo.left(obs ? obs->tamanho : 100)});
    return documentos;
}

// ---- the screen's actions ----------------------------------------------------------

namespace {

/// The branch's next number, raised inside the caller's transaction: the
/// engine holds the row until the commit, so no two stations take one.
int proximoNumeroEstorno(Banco& b, int filial)
{
    // A null counter counts as 0, so the first number is 1. Any row count but 1 throws before a
    // number is read. The SELECT runs in the same transaction and sees its own update: 1200
    // becomes 1201.
    if (b.executa(QStringLiteral("UPDATE Filial SET UltimaNota = COALESCE(UltimaNota, 0) + 1 WHERE Filial = ?"), {filial})
            .numRowsAffected()
        != 1)
        throw ErroBanco(QStringLiteral("Filial %1 não encontrada.").arg(filial));
    return b.escalar(QStringLiteral("SELECT UltimaNota FROM Filial WHERE Filial = ?"), {filial}).toInt();
}

/// Reversal and correction letter: an invoicing NF-e that is not annulled.
Table* nfeDoFaturamento(MovFaturaLogica& l)
{
    // Returns null when the table is closed or empty, or when the current row is not from
    // invoicing, is annulled or has no access key. Both callers then leave without a message.
    Table& n = l.moduloMovimento().TNotas;
    if (!n.Active() || n.IsEmpty())
        return nullptr;
    if (n[QStringLiteral("SISTEMA")].AsString().trimmed() != QLatin1String("F") || n[QStringLiteral("Anulada")].AsBoolean()
        || n[QStringLiteral("ChaveAcesso")].AsString().trimmed().isEmpty())
        return nullptr;
    return &n;
}

} // namespace

// Each question can end the action, and nothing is saved until all are answered. The lock comes
// last, so other stations do not wait while the user is typing or choosing.
void BotaoEstornoNFeClick(MovFaturaLogica& l)
{
    if (!l.temPermissao(QStringLiteral("AcessoEstornarNfe"), true))
        return;
    Table* atual = nfeDoFaturamento(l);
    if (!atual)
        return;
    Table& n = *atual;
    if (dialogos().confirma(QStringLiteral("tem certeza que deseja estornar a NF-e selecionada?")) != Botao::Sim)
        return;
    const std::optional<QString> motivo =
        dialogos().entrada(QStringLiteral("Insira movito do estorno:"), QStringLiteral("Motivo:"), QString(), false);
    if (!motivo || motivo->isEmpty())
        return;
    // The key is held apart from the table because the cursor may move later, and the new document
    // is found again through it.
    const DocumentoNfe d = documentoNfe(n);
    numeracaoNota().NumeracaoScanAtiva = false;

    // Reread only while browsing, so a row under edit is left alone.
    Table& filial = DMFilial().TFilial;
    if (filial.Active() && filial.State() == dsBrowse)
        filial.Refresh();
    if (!localizaDocumentoNfe(l, d, QStringLiteral("Erro ao tentar localizar a nf para alteração!")))
        return;

    Banco& b = n.banco();
    PedidoEscolhaUnica escolha;
    escolha.tabela = QStringLiteral("HISTEST");
    escolha.campoCodigo = QStringLiteral("Est_Hist");
    escolha.campoDescricao = QStringLiteral("DESCR_HIST");
    const std::optional<QString> codigo = escolheUm(escolha);
    if (!codigo || codigo->trimmed().isEmpty())
        return;
    b.garanteTabela(QStringLiteral("HISTEST"));
    bool ok = false;
    const int estHist = codigo->trimmed().toInt(&ok);
    // COALESCE turns a null parameter into 0, so that an existing history without one is not
    // mistaken for a code that was not found. Text that is not a number gives an invalid value and
    // stops at the next test.
    const QVariant paramHist =
        ok ? b.escalar(QStringLiteral("SELECT COALESCE(Param_Hist, 0) FROM HISTEST WHERE Est_Hist = ?"), {estHist}) : QVariant();
    if (!paramHist.isValid())
        return;

    // The values follow the field order of PedidoEstorno. Today's date is taken once, so headers,
    // items, taxes and the final search agree even if midnight passes during the run.
    PedidoEstorno p{d.Filial, d.Num_Nota, d.Tipo_Nota, d.Cod_Clifor, d.DT_ENTRADA, d.ChaveAcesso,
                    estHist,  paramHist.toInt(), *motivo, l.hoje()};
    // The row on the screen may be out of date. Without this check, a source already gone would
    // use up a number and copy nothing.
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? AND "
                                 "DT_ENTRADA = ?"),
                  {p.filial, p.numNota, p.codClifor, b.paraMotor(p.dtEntrada, TipoCampo::Date)})
            .toInt()
        == 0)
        return;

    // The branch row's lock (and its question) first; the number is raised
    // with the copies, and the lock goes only after their commit, so a
    // station waiting for the row reads the number this one took.
    if (!filial.Active() || !TravaRegistro(filial, EsperaNumeracaoMs))
        return;
    // Declared outside the block because the search after the commit needs it.
    int numero = 0;
    try {
        // The raised number and the copies share one transaction, so a failure before `confirma`
        // uses up no number.
        Transacao tr(b);
        numero = proximoNumeroEstorno(b, p.filial);
        GravaEstornoNfe(b, tr, p, numero);
        tr.confirma();
    } catch (const std::exception& e) {
        // Cancelling the edit releases the branch row on failure too; without it, other stations
        // would go on waiting. The message comes from ErroBanco when the error is one, otherwise
        // from the standard text.
        filial.Cancel();
        filial.Refresh();
        const auto* banco = dynamic_cast<const ErroBanco*>(&e);
        dialogos().erro(QStringLiteral("O estorno não foi gravado; nada foi alterado.\r")
                        + (banco ? banco->mensagem() : QString::fromUtf8(e.what())));
        return;
    }
    // The edit served only to hold the lock, so it is cancelled rather than posted. The counter
    // was raised by SQL, and Refresh brings its new value into the table.
    filial.Cancel();
    filial.Refresh();
    marco("confirmada");
    // The list is reloaded first, since the new invoice is not in it yet; then the cursor goes to
    // the copy that has the type of the selected document.
    AtualizaNotasNfe(l);
    n.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"),
             {d.Filial, d.Tipo_Nota, numero, d.Cod_Clifor, p.hoje});
    dialogos().informa(QStringLiteral("Ok, agora envie a nfe de estorno para concluir o procedimento..."));
}

// Accepts only a document with no items and an import CFOP, then hands its key to the NF-e
// manager, which does the import.
void ImportarItensArquivoXmlClick(MovFaturaLogica& l)
{
    TDMMovPed& dm = l.moduloMovimento();
    Table& n = dm.TNotas;
    if (!n.Active() || n.IsEmpty())
        return;
    const DocumentoNfe d = documentoNfe(n);
    Banco& b = n.banco();
    b.garanteTabela(QStringLiteral("Notai"));
    // Counted in the database with the full key, so the answer does not depend on what the item
    // table on the screen has loaded.
    const int itens = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? "
                                               "AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                {d.Filial, d.Num_Nota, d.Tipo_Nota, d.Cod_Clifor, b.paraMotor(d.DT_ENTRADA, TipoCampo::Date)})
                          .toInt();
    if (itens > 0) {
        dialogos().erro(QStringLiteral("Primeiro excluia os itens, e em seguida faça a importação!"));
        return;
    }
    // CFOPs that begin with 3 are entries from abroad: 3102 passes, 1102 is refused.
    if (!n[QStringLiteral("Nat_Oper")].AsString().trimmed().startsWith(QLatin1Char('3'))) {
        dialogos().erro(QStringLiteral("Nota não é de importação!"));
        return;
    }
    executaGerenciadorNfe(argumentosNfe(OperacaoNfe::ImpArqXml3102, d));
    // Shows the imported items, unless the item table is closed or a row is being edited.
    if (dm.TNotai.Active() && dm.TNotai.State() == dsBrowse)
        dm.TNotai.Refresh();
}

// Starts the correction letter for the current invoice under the same conditions as the reversal,
// but with its own permission. Nothing is written here; the manager receives the document's key.
void JvXPButton2Click(MovFaturaLogica& l)
{
    if (!l.temPermissao(QStringLiteral("AcessoGerarCCe"), true))
        return;
    if (Table* n = nfeDoFaturamento(l))
        executaGerenciadorNfe(argumentosNfe(OperacaoNfe::CCe, documentoNfe(*n)));
}

} // namespace krav
