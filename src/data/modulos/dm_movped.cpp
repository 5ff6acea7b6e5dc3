/*
 * Wires the cursors and queries behind the fiscal document, order and receivable screens and keeps
 * the rows that depend on a document in step with it. The constructor gives each cursor its order,
 * master link, filter or query and opens none of them itself. Links form chains: moving TNotas
 * moves TNotai, which in turn moves its extension rows. From then on the work is done by handlers:
 * posting a header writes its observation lines, deleting a header or an item first deletes
 * companion rows by key, and calculated fields supply the totals.
 */
#include "data/modulos/dm_movped.h"

#include "core/contexto.h"
#include "core/moeda.h"
#include "data/catalogo.h"

#include <QDate>

namespace krav {

namespace {

// These five fields identify a document. The list serves as the order of the detail cursors, as
// the master's link fields and as the key for Locate, always paired by position, so a change of
// order here reaches all those uses together.
const QString kDocumento = QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA");
// Built from kDocumento, so it must stay below it: constants of one source file are initialised in
// the order they are written.
const QString kItem = kDocumento + QStringLiteral(";Num_Item");
// Leaves out Tipo_Nota and puts the client before the number. Documents that differ only in
// Tipo_Nota therefore share their observation lines.
const QString kObservacao = QStringLiteral("Filial;Cod_Clifor;Num_Nota;DT_ENTRADA");
const QString kPedido = QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor");
const QString kDuplicata = QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT");
const QString kCliente = QStringLiteral("Filial;Cod_Clifor");

// Sets the condition and switches it on in one step, before the cursor is first opened.
void filtroInicial(DataSet& d, const QString& condicao)
{
    d.SetFilter(condicao);
    d.SetFiltered(true);
}

// The values come back in the order of the names, ready to be paired with the same list in Locate
// or SetRange. They are copies, so they stay good after the cursor moves or the row is deleted.
QVariantList valores(DataSet& ds, const QString& campos)
{
    QVariantList r;
    for (const auto& c : campos.split(QLatin1Char(';')))
        r << ds.FieldByName(c).Value();
    return r;
}

/// Opens a companion cursor when closed and deletes its row with these key
/// values, if there is one.
void apagaSeHouver(Table& t, const QString& campos, const QVariantList& chave)
{
    if (!t.Active())
        t.Open();
    // Finding nothing is a normal outcome. Just the one row Locate stops on is deleted, so this
    // suits companions with a single row per key; TNotasBeforeDelete empties TCarimbosNotas with a
    // loop instead. The cursor is left open.
    if (t.Locate(campos, chave))
        t.Delete();
}

/// The printed observation lines (numbers below 1000) of one document, read
/// in line-number order, with the appends and rewrites the header's post
/// makes on them.
class LinhasObservacao {
public:
    explicit LinhasObservacao(DataSet& cabecalho) : chave_(valores(cabecalho, kObservacao))
    {
        cur_.Name = QStringLiteral("TObserfat");
        // The same values as lower and upper bound keep the cursor to this one document. Being a
        // cursor of its own, it can walk and append without moving the TObserfat that a screen may
        // be showing.
        cur_.SetRange(chave_, chave_);
        cur_.SetFilter(QStringLiteral("Seq_Obs < 1000"));
        cur_.SetFiltered(true);
        cur_.Open();
        cabecalho_ = &cabecalho;
    }

    bool mudou() const { return mudou_; }

    /// Positions on the first line containing `parte`; false when none does.
    bool procura(const QString& parte)
    {
        // The text may stand anywhere in the line and capitals must match. On success the cursor
        // stays on the line found, which acrescentaOuReescreve relies on when it edits the current
        // row.
        for (cur_.First(); !cur_.Eof(); cur_.Next())
            if (cur_["OBSERFAT"].AsString().contains(parte))
                return true;
        return false;
    }

    void acrescenta(const QString& texto)
    {
        cur_.Last();
        // One more than the highest number, so gaps are not filled: after 1, 2 and 5 comes 6. A
        // document with no lines yet starts at 1.
        const qint64 seq = cur_.IsEmpty() ? 1 : cur_["Seq_Obs"].AsInteger() + 1;
        cur_.Append();
        cur_["Filial"].SetAsInteger(contexto().FilialAtual);
        cur_["Cod_Clifor"].SetValue(cabecalho_->FieldByName("Cod_Clifor").Value());
        cur_["Num_Nota"].SetValue(cabecalho_->FieldByName("Num_Nota").Value());
        cur_["DT_ENTRADA"].SetValue(cabecalho_->FieldByName("DT_ENTRADA").Value());
        cur_["Seq_Obs"].SetAsInteger(seq);
        cur_["OBSERFAT"].SetAsString(texto);
        cur_.Post();
        mudou_ = true;
    }

    /// The first line holding `marca` gets `texto`; with none, a line is appended.
    void acrescentaOuReescreve(const QString& marca, const QString& texto)
    {
        if (!procura(marca)) {
            acrescenta(texto);
            return;
        }
        // A marked line numbered 0 or below is left as it is, and no second one is appended beside
        // it.
        if (cur_["Seq_Obs"].AsInteger() <= 0)
            return;
        cur_.Edit();
        // The whole line is replaced, so anything typed after the mark is lost at the header's
        // next post.
        cur_["OBSERFAT"].SetAsString(texto);
        cur_.Post();
        mudou_ = true;
    }

private:
    Table cur_{QStringLiteral("Obserfat")};
    QVariantList chave_;
    // Not owned: the header has to outlive this object, as it does in TNotasAfterPost, where the
    // object is a local variable.
    DataSet* cabecalho_ = nullptr;
    // Becomes true once an append or a rewrite has been posted, even if the rewritten text is the
    // same; TNotasAfterPost refreshes the screens' cursors only then.
    bool mudou_ = false;
};

// Each of the item's calculated totals on its own (TNotaiCalcFields runs both).
void calculaVlrTotItem(DataSet& ds);
void calculaCalcTotalItem(DataSet& ds);

} // namespace

const QString& TDMMovPed::CamposDocumento() { return kDocumento; }

TDMMovPed::TDMMovPed()
{
    registraTabelasMovPed();

    // Messages name the cursor as the screens know it (literals: the
    // module is made when the first screen needs it, and that screen waits).
    struct Nome {
        DataSet* ds;
        QString nome;
    };
    for (const Nome& n : std::initializer_list<Nome>{
             {&TNotas, QStringLiteral("TNotas")}, {&TNotai, QStringLiteral("TNotai")}, {&TNotas_3, QStringLiteral("TNotas_3")}, {&TNotai_3, QStringLiteral("TNotai_3")},
             {&TObserfat, QStringLiteral("TObserfat")}, {&TObsCompl, QStringLiteral("TObsCompl")}, {&TCarimbosNotas, QStringLiteral("TCarimbosNotas")},
             {&TNotasDataSoft, QStringLiteral("TNotasDataSoft")}, {&tbNFE_Notai_Veic, QStringLiteral("tbNFE_Notai_Veic")},
             {&Tbnfe_notai_medicamentos, QStringLiteral("Tbnfe_notai_medicamentos")}, {&TNfe_notai_imp, QStringLiteral("TNfe_notai_imp")},
             {&Tnfeenvio_Nf, QStringLiteral("Tnfeenvio_Nf")}, {&TNfeRecebe_nf, QStringLiteral("TNfeRecebe_nf")}, {&TModeloNf, QStringLiteral("TModeloNf")},
             {&TNatuoperNotai, QStringLiteral("TNatuoperNotai")}, {&TbImpostoImp, QStringLiteral("TbImpostoImp")}, {&TVales_I, QStringLiteral("TVales_I")},
             {&TNotai_3QMobra, QStringLiteral("TNotai_3QMobra")}, {&TBenef, QStringLiteral("TBenef")}, {&TConfigCfopItens, QStringLiteral("TConfigCfopItens")},
             {&TCadECF, QStringLiteral("TCadECF")}, {&TCodListServ, QStringLiteral("TCodListServ")}, {&QNomeClifor, QStringLiteral("QNomeClifor")},
             {&QEntrada, QStringLiteral("QEntrada")}, {&QSaida, QStringLiteral("QSaida")}, {&QMObra, QStringLiteral("QMObra")}, {&QGrvTrDep, QStringLiteral("QGrvTrDep")},
             {&QGrvTrLoja, QStringLiteral("QGrvTrLoja")}, {&qrNumNota, QStringLiteral("qrNumNota")}, {&TPdcps, QStringLiteral("TPdcps")}, {&TPdcpi, QStringLiteral("TPdcpi")},
             {&TPdcpo, QStringLiteral("TPdcpo")}, {&TDadosCon, QStringLiteral("TDadosCon")}, {&TPdcpscv2, QStringLiteral("TPdcpscv2")}, {&TLotePcp, QStringLiteral("TLotePcp")},
             {&TFicha, QStringLiteral("TFicha")}, {&TPedidCfg, QStringLiteral("TPedidCfg")}, {&TComprCfg, QStringLiteral("TComprCfg")}, {&QPdcps, QStringLiteral("QPdcps")},
             {&QSldPed, QStringLiteral("QSldPed")}, {&TDuplicata, QStringLiteral("TDuplicata")}, {&TBaixaDpl, QStringLiteral("TBaixaDpl")}, {&QDupli, QStringLiteral("QDupli")},
             {&TDup2, QStringLiteral("TDup2")}, {&TVencto, QStringLiteral("TVencto")}, {&TEstProma, QStringLiteral("TEstProma")}, {&TComponente, QStringLiteral("TComponente")},
             {&TSaldoProd, QStringLiteral("TSaldoProd")}, {&TSldProd, QStringLiteral("TSldProd")}, {&tbObsPro, QStringLiteral("tbObsPro")}, {&TPrecoCli, QStringLiteral("TPrecoCli")},
             {&TNomLista, QStringLiteral("TNomLista")}, {&TTamanho, QStringLiteral("TTamanho")}, {&tbEstNiv5, QStringLiteral("tbEstNiv5")}, {&TFormula, QStringLiteral("TFormula")},
             {&TFormulaI, QStringLiteral("TFormulaI")}, {&TEmbal, QStringLiteral("TEmbal")}, {&TResp, QStringLiteral("TResp")}, {&TMatizador, QStringLiteral("TMatizador")},
             {&TCobert, QStringLiteral("TCobert")}, {&TClifor, QStringLiteral("TClifor")}, {&TCliFor2, QStringLiteral("TCliFor2")}, {&Table1, QStringLiteral("Table1")},
             {&TCond, QStringLiteral("TCond")}, {&TEstado, QStringLiteral("TEstado")}, {&TConc, QStringLiteral("TConc")}, {&TClprvend, QStringLiteral("TClprvend")},
             {&TVendedor, QStringLiteral("TVendedor")}, {&TMotorista, QStringLiteral("TMotorista")}, {&TTranspor, QStringLiteral("TTranspor")},
             {&TNatuOper, QStringLiteral("TNatuOper")}, {&QCFop, QStringLiteral("QCFop")}, {&THistEst, QStringLiteral("THistEst")}, {&THistCC, QStringLiteral("THistCC")},
             {&TCarimbo, QStringLiteral("TCarimbo")}, {&TAliqBase, QStringLiteral("TAliqBase")}, {&TValores, QStringLiteral("TValores")}, {&TBanco, QStringLiteral("TBanco")},
             {&TEstoqCfg, QStringLiteral("TEstoqCfg")}, {&TFichaTec, QStringLiteral("TFichaTec")}, {&TFichaTecIt, QStringLiteral("TFichaTecIt")},
             {&TAplicacao, QStringLiteral("TAplicacao")}, {&TOs, QStringLiteral("TOs")}, {&TOsi, QStringLiteral("TOsi")}, {&TOrcaOfic, QStringLiteral("TOrcaOfic")},
             {&TPlanoContas, QStringLiteral("TPlanoContas")}, {&TTipoDoc, QStringLiteral("TTipoDoc")}, {&QSituacao, QStringLiteral("QSituacao")},
             {&QDeposito, QStringLiteral("QDeposito")}, {&QCentCusto, QStringLiteral("QCentCusto")}, {&QPerComis, QStringLiteral("QPerComis")}, {&Query1, QStringLiteral("Query1")},
             {&qrAux, QStringLiteral("qrAux")}})
        n.ds->Name = n.nome;

    // ---- fiscal documents: links, orders, filters
    ordemInicial(TNotai, kDocumento);
    // A detail's order fields are matched by position with the master fields named here. Both
    // lists must therefore run in the same sequence, although their names may differ.
    TNotai.SetMasterSource(&TNotas, kDocumento);
    ordemInicial(TNotas_3, kDocumento);
    TNotas_3.SetMasterSource(&TNotas, kDocumento);
    ordemInicial(TNotai_3, kItem);
    TNotai_3.SetMasterSource(&TNotai, kItem);
    // An opened document walks its items reading only these of the wide
    // extension row (the stock flag, the fiscal codes the item panel
    // shows); a field asked for later joins them, and the document's next
    // item reads it with the rest of the extension rows in one read.
    TNotai_3.SetCamposLidos({QStringLiteral("NaoAtualizaSaldos"), QStringLiteral("Ncm"), QStringLiteral("CListServ")});
    // The items are read again whole after every re-valuation and save: a
    // page brings the columns the item grid shows and the item totals
    // computed on every row read; any other field (the item panel's, the
    // taxes') comes with one read for the page held when first asked and
    // with the pages after.
    TNotai.SetCamposLidos({QStringLiteral("Num_Item"), QStringLiteral("Cod_Reduz"), QStringLiteral("DESCR_PROD"),
                           QStringLiteral("Unid_Pad"), QStringLiteral("QUANTIDADE"), QStringLiteral("PRECO_UNIT"),
                           QStringLiteral("VLR_DESCIT"), QStringLiteral("BT_ICMS"), QStringLiteral("BI_ICMS"),
                           QStringLiteral("BO_ICMS"), QStringLiteral("VLR_IPI"), QStringLiteral("Vlr_IcmSub"),
                           QStringLiteral("Nat_Oper")});
    for (Table* t : {&TObserfat, &TObsCompl}) {
        ordemInicial(*t, kObservacao);
        t->SetMasterSource(&TNotas, kObservacao);
    }
    // The two observation cursors divide the lines of a document by number. LinhasObservacao uses
    // this same condition for its own cursor, so the limit has to change in both places.
    filtroInicial(TObserfat, QStringLiteral("Seq_Obs < 1000"));
    filtroInicial(TObsCompl, QStringLiteral("Seq_Obs > 1000"));
    ordemInicial(TCarimbosNotas, QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;Dt_Entrada"));
    TCarimbosNotas.SetMasterSource(&TNotas, kDocumento);
    ordemInicial(TNotasDataSoft, kDocumento);
    TNotasDataSoft.SetMasterSource(&TNotas, kDocumento);
    // Besides the item's key these rows carry Parametro and the product code. Giving the item
    // another product therefore leads both cursors away from rows stored under the old one.
    // TNotaiBeforeDelete builds the same list to find them.
    const QString itemProduto = kItem + QStringLiteral(";Parametro;Cod_Reduz");
    for (Table* t : {&tbNFE_Notai_Veic, &Tbnfe_notai_medicamentos}) {
        ordemInicial(*t, itemProduto);
        t->SetMasterSource(&TNotai, itemProduto);
    }
    ordemInicial(TNfe_notai_imp, QStringLiteral("Filial;Num_nota;Tipo_nota;Cod_clifor;Dt_entrada;Num_item;Cod_reduz"));
    TNfe_notai_imp.SetMasterSource(&TNotai, kItem + QStringLiteral(";Cod_Reduz"));
    indiceInicial(Tnfeenvio_Nf, QStringLiteral("id_nf"));
    Tnfeenvio_Nf.SetMasterSource(&TNotas, kDocumento);
    ordemInicial(TNfeRecebe_nf, QStringLiteral("ChaveAcesso"));
    TNfeRecebe_nf.SetMasterSource(&TNotas, QStringLiteral("ChaveAcesso"));
    indiceInicial(TModeloNf, QStringLiteral("ModeloNF"));
    ordemInicial(TNatuoperNotai, QStringLiteral("Cod_NatOpe;COMPLNATOP"));
    // Here the names do differ: the item's Nat_Oper is matched with Cod_NatOpe because both stand
    // first.
    TNatuoperNotai.SetMasterSource(&TNotai, QStringLiteral("Nat_Oper;ComplNatOp"));
    indiceInicial(TVales_I, QStringLiteral("Pedido"));
    // Reached through the order number and order item noted on the document's item, not through
    // the document's own key.
    TVales_I.SetMasterSource(&TNotai, QStringLiteral("Filial;Ord_Compra;It_OrdComp"));
    filtroInicial(TConfigCfopItens, QStringLiteral("ATIVA = 'S'"));

    // ---- fiscal documents: calculated and look-up fields, handlers
    // The client's name is read by key for the rows shown, never from a
    // list of every client.
    TNotas.AdicionaLookup(QStringLiteral("NomeClifor"), TipoCampo::String, 40, QStringLiteral("Filial;Cod_Clifor"),
                          QStringLiteral("Clifor"), QStringLiteral("Filial;Cod_Clifor"), QStringLiteral("NOME"));
    TNotas.AfterPost = [this](DataSet& d) { TNotasAfterPost(d); };
    TNotas.BeforeDelete = [this](DataSet& d) { TNotasBeforeDelete(d); };
    TNotas.BeforeCancel = [this](DataSet& d) { TNotasBeforeCancel(d); };
    // The item's totals come from its own fields alone; templates filled
    // field by field (an order's lines, a coupon's items) are not summed
    // again at every set, and a list that shows one total (the document's
    // items with their quantity times price) does not sum the taxes of each.
    TNotai.AdicionaCalculado(QStringLiteral("Vlr_TotItem"), TipoCampo::Currency).Calculo = calculaVlrTotItem;
    TNotai.AdicionaCalculado(QStringLiteral("CalcTotalItem"), TipoCampo::Currency).Calculo = calculaCalcTotalItem;
    TNotai.OnCalcFields = [this](DataSet& d) { TNotaiCalcFields(d); };
    // The totals read QUANTIDADE, PRECO_UNIT, the three ICMS bases, VLR_IPI and Vlr_IcmSub, all of
    // them in the SetCamposLidos list above. A field added to a total belongs in that list too, or
    // it costs a further read of the page.
    TNotai.CalculaAoLer(true);
    TNotai.BeforeDelete = [this](DataSet& d) { TNotaiBeforeDelete(d); };
    TModeloNf.AdicionaCalculado(QStringLiteral("CALC_DESCRICAO"), TipoCampo::String, 50);
    TModeloNf.OnCalcFields = [this](DataSet& d) { TModeloNfCalcFields(d); };

    // ---- fiscal documents: queries
    QNomeClifor.SetSQL(QStringLiteral("SELECT Cod_Clifor, Nome FROM Clifor WHERE Filial = :Filial"));
    // The receipt number and item number, zero-filled, make the key the
    // return screen shows and sorts by.
    // The text is made once, for every creation of the module.
    auto zeros = [](const QString& coluna, int n) {
        const QString texto = QStringLiteral("CAST(%1 AS TEXT)").arg(coluna);
        // Puts n zeros before the digits and keeps the last n characters. For 123 and n = 10 the
        // joined text has 13 characters; starting at position 4 and taking 10 gives 0000000123.
        // For item 5 and n = 3 it gives 005. At equal width the keys sort as text in the order of
        // the numbers.
        return QStringLiteral("substr('%1' || %2, length(%2) + 1, %3)").arg(QString(n, QLatin1Char('0')), texto).arg(n);
    };
    // Lists the Benef rows that still have a balance and no D document, number null or 0. The
    // plain joins drop a row whose item or product no longer exists. The O columns must stay in
    // the list, since QSaida takes its parameters from them.
    static const QString sqlEntrada = QStringLiteral(
        "SELECT B.Filial, B.OCodClifor, B.ONum_Nota, B.OTipo_Nota, B.OData_Ent, B.ONum_Item, B.Saldo, "
        "B.Saldo2, B.Cod_Reduz, I.DESCR_PROD, I.TAMANHO, I.QUANTIDADE, I.Quantidade2, I.PRECO_UNIT, "
        "I.Unid_Pad, E.NOME1, E.UNID_PAD AS UnidProduto, %1 || %2 AS Chave "
        "FROM Benef B "
        "JOIN Notai I ON I.Filial = B.Filial AND I.Num_Nota = B.ONum_Nota AND I.Tipo_Nota = B.OTipo_Nota "
        "AND I.Cod_Clifor = B.OCodClifor AND I.DT_ENTRADA = B.OData_Ent AND I.Num_Item = B.ONum_Item "
        "JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Cod_Reduz "
        "WHERE B.Filial = :Filial AND B.OCodClifor = :Cod_Clifor "
        "AND (B.DNum_Nota IS NULL OR B.DNum_Nota = 0) AND B.Saldo > 0 "
        "ORDER BY B.ONum_Nota, B.ONum_Item")
        .arg(zeros(QStringLiteral("B.ONum_Nota"), 10), zeros(QStringLiteral("B.ONum_Item"), 3));
    QEntrada.SetSQL(sqlEntrada);
    // The counterpart of QEntrada: the Benef rows with a D document that name the same O item. The
    // left join keeps such a row even when the D item is gone, with the item's columns null.
    QSaida.SetSQL(QStringLiteral(
        "SELECT B.*, I.DESCR_PROD, I.QUANTIDADE, I.Quantidade2 FROM Benef B "
        "LEFT JOIN Notai I ON I.Filial = B.Filial AND I.Num_Nota = B.DNum_Nota AND I.Tipo_Nota = B.DTipo_Nota "
        "AND I.Cod_Clifor = B.DCodClifor AND I.DT_ENTRADA = B.DData_Ent AND I.Num_Item = B.DNum_Item "
        "WHERE B.Filial = :Filial AND B.OCodClifor = :OCodClifor AND B.ONum_Nota = :ONum_Nota "
        "AND B.OTipo_Nota = :OTipo_Nota AND B.OData_Ent = :OData_Ent AND B.ONum_Item = :ONum_Item "
        "AND B.DNum_Nota > 0 ORDER BY B.DData_Ent, B.DNum_Nota, B.DNum_Item"));
    QMObra.SetSQL(QStringLiteral(
        "SELECT * FROM Notai WHERE Filial = :Filial AND Num_Nota = :Num_Nota AND Tipo_Nota = :Tipo_Nota "
        "AND Cod_Clifor = :Cod_Clifor AND DT_ENTRADA = :DT_ENTRADA AND Num_Item > 1000 ORDER BY Num_Item"));
    garanteTabelasAoAbrir(QNomeClifor, {QStringLiteral("Clifor")});
    garanteTabelasAoAbrir(QEntrada, {QStringLiteral("Benef"), QStringLiteral("Notai"), QStringLiteral("Estproma")});
    garanteTabelasAoAbrir(QSaida, {QStringLiteral("Benef"), QStringLiteral("Notai")});
    garanteTabelasAoAbrir(QMObra, {QStringLiteral("Notai")});
    // The links supply the queries' parameters from a master's current row, which is why the
    // parameters bear the names of the master's fields. They too form a chain: TNotas leads
    // QEntrada, and QEntrada leads QSaida.
    ligacoes_.push_back(std::make_unique<ParametrosDoMestre>(QEntrada, TNotas));
    ligacoes_.push_back(std::make_unique<ParametrosDoMestre>(QSaida, QEntrada));
    ligacoes_.push_back(std::make_unique<ParametrosDoMestre>(QMObra, TNotas));

    // ---- orders
    ordemInicial(TPdcpi, QStringLiteral("Filial;SISTEMA;Num_Pdcp;Cod_Clifor"));
    TPdcpi.SetMasterSource(&TPdcps, kPedido);
    ordemInicial(TPdcpo, QStringLiteral("Filial;Sistema;Num_PdCp;Cod_Clifor;Seq_Obs"));
    // The order has one field more than the link: the first four tie the lines to their order, and
    // Seq_Obs sorts them within it.
    TPdcpo.SetMasterSource(&TPdcps, kPedido);
    ordemInicial(TDadosCon, QStringLiteral("Filial;Sistema;Num_Pdcp;Cod_Clifor"));
    TDadosCon.SetMasterSource(&TPdcps, kPedido);
    ordemInicial(TLotePcp, QStringLiteral("Filial;Cod_Clifor;Num_PdCp;Sequencia"));
    TLotePcp.SetMasterSource(&TPdcpi, QStringLiteral("Filial;Cod_Clifor;Num_Pdcp;Sequencia"));
    ordemInicial(TFicha, QStringLiteral("Filial;Cod_Reduz"));
    TFicha.SetMasterSource(&TPdcpi, QStringLiteral("Filial;Cod_Reduz"));
    // The join with the client means that an order whose client row is missing does not appear in
    // the list.
    QPdcps.SetSQL(QStringLiteral(
        "SELECT P.Filial, P.Sistema, P.Num_Pdcp, P.Cod_Clifor, P.Nat_Oper, P.Dt_Emissao, P.Dt_iniEnt, P.Cod_Vend1, "
        "P.OrdCompCli, C.Nome, C.CGC FROM Pdcps P JOIN Clifor C ON C.Filial = P.Filial AND C.Cod_Clifor = P.Cod_Clifor"));
    // Gives the three quantities row by row, unsummed, for the product's order items with Sistema
    // '0', leaving out those whose order number is :Pedido.
    QSldPed.SetSQL(QStringLiteral(
        "SELECT Quantidade, Qt_Entrege, Qt_Cancela FROM Pdcpi WHERE Filial = :CodFil AND Sistema = '0' "
        "AND Cod_Reduz = :CodReduz AND Num_Pdcp <> :Pedido"));

    garanteTabelasAoAbrir(QPdcps, {QStringLiteral("Pdcps"), QStringLiteral("Clifor")});
    garanteTabelasAoAbrir(QSldPed, {QStringLiteral("Pdcpi")});

    // ---- receivables
    garanteTabelasAoAbrir(QDupli, {QStringLiteral("Duplicat")});
    QDupli.SetSQL(QStringLiteral(
        "SELECT Filial, Sistema, Cod_Clifor, Duplicata, Data_Ent, Nota, Data_Ven FROM Duplicat "
        "WHERE Filial = :CodFil AND Sistema = :CodSis AND Cod_Clifor = :Clifor ORDER BY Data_Ent, Nota, Data_Ven"));
    ordemInicial(TDuplicata, kDuplicata);
    // QDupli leads and the other two follow: TDuplicata holds the full row of the title selected
    // in the list, and TBaixaDpl the rows under that title. The five link fields must therefore
    // remain among QDupli's columns. QDupli has no master here, so whoever opens it sets its three
    // parameters.
    TDuplicata.SetMasterSource(&QDupli, QStringLiteral("Filial;Sistema;Cod_Clifor;Duplicata;Data_Ent"));
    ordemInicial(TBaixaDpl, kDuplicata);
    TBaixaDpl.SetMasterSource(&TDuplicata, kDuplicata);

    // ---- products
    TEstProma.AdicionaCalculado(QStringLiteral("SaldoMes"), TipoCampo::Currency);
    TEstProma.OnCalcFields = [this](DataSet& d) { TEstPromaCalcFields(d); };
    ordemInicial(tbObsPro, QStringLiteral("Filial;Cod_Reduz"));
    tbObsPro.SetMasterSource(&TEstProma, QStringLiteral("Filial;Cod_Reduz"));
    ordemInicial(TFormulaI, QStringLiteral("Filial;Formula"));
    TFormulaI.SetMasterSource(&TFormula, QStringLiteral("Filial;Formula"));

    // ---- clients and look-ups
    TClifor.AdicionaLookup(QStringLiteral("NomeBanco"), TipoCampo::String, 20, QStringLiteral("Cod_Banco"), QString(),
                           QStringLiteral("Cod_Banco"), QStringLiteral("ABREV"))
        .lookup().LookupDataSet = &TBanco;
    // Both look-ups of TClifor go through cursors of this module, TBanco and TConc, set as
    // LookupDataSet, whereas NomeClifor of TNotas names the table to be read.
    TClifor.AdicionaLookup(QStringLiteral("NomeConc"), TipoCampo::String, 20, QStringLiteral("Cod_Conc"), QString(),
                           QStringLiteral("Cod_Conc"), QStringLiteral("MSG_TELA"))
        .lookup().LookupDataSet = &TConc;
    for (Table* t : {&TCliFor2, &Table1, &TCond}) {
        ordemInicial(*t, kCliente);
        t->SetMasterSource(&TClifor, kCliente);
    }
    ordemInicial(TEstado, QStringLiteral("ESTADO"));
    TEstado.SetMasterSource(&TClifor, QStringLiteral("ESTADO"));
    filtroInicial(TMotorista, QStringLiteral("NivelUsuario = 'MOT'"));
    QCFop.SetSQL(QStringLiteral("SELECT * FROM Natuoper ORDER BY Cod_NatOpe, ComplNatOp"));
    garanteTabelasAoAbrir(QCFop, {QStringLiteral("Natuoper")});
    QSituacao.SetSQL(QStringLiteral("SELECT Nome_Situa, Cod_Situa FROM Situacao ORDER BY Nome_Situa"));
    QDeposito.SetSQL(QStringLiteral(
        "SELECT Desc_Depos, Cod_Deposi, filial, aliquota, aliqcupom, baseicms, subst_trib, nao_trib FROM Deposito "
        "ORDER BY Desc_Depos"));
    QCentCusto.SetSQL(QStringLiteral("SELECT Desc_Custo, Cod_CCusto FROM CentCust ORDER BY Desc_Custo"));
    QPerComis.SetSQL(QStringLiteral("SELECT * FROM Percomis WHERE Filial = :CodFil"));
}

// The links refer to the queries and cursors of this module, so they are released here, while
// those members still exist.
TDMMovPed::~TDMMovPed() { ligacoes_.clear(); }

// Until a reader is assigned to LeParametroBooleano, each parameter counts as false and what
// depends on it stays off.
bool TDMMovPed::parametro(const QString& nome) const { return LeParametroBooleano ? LeParametroBooleano(nome) : false; }

// Runs after each post of a header, so every step must bear repetition. With FatModNf 21 and
// client 57, the first post appends "Cod Cliente: 57" and later posts rewrite that line instead of
// adding another. Nothing is removed: when a condition stops holding, the line written earlier
// stays.
void TDMMovPed::TNotasAfterPost(DataSet& ds)
{
    const int fat = contexto().FatModNf;
    LinhasObservacao linhas(ds);

    if (ds["IpiSuspenso"].AsBoolean()
        && (fat == 21 || fat == 121 || parametro(QStringLiteral("InserirAutomaticamenteTextoIpiSuspenso")))) {
        // Searches for the opening words only, so a line whose ending was changed by hand still
        // counts and is neither doubled nor overwritten.
        if (!linhas.procura(QStringLiteral("SAIDA COM SUSPENSAO DE IPI")))
            linhas.acrescenta(QStringLiteral("SAIDA COM SUSPENSAO DE IPI, LEI 10.637 ART. 29 DE 30/12/2002."));
    }

    const QString oc = ds["OC_DOCLIE"].AsString();
    // A lone slash counts as no order number, like an empty field. In both cases a line written by
    // an earlier post is left as it was.
    if (!oc.isEmpty() && oc != QLatin1String("/")
        && (fat == 21 || fat == 95 || fat == 102 || fat == 185 || fat == 280))
        linhas.acrescentaOuReescreve(QStringLiteral("Ord.Compra: "), QStringLiteral("Ord.Compra: ") + oc);

    if (fat == 21 || fat == 121)
        linhas.acrescentaOuReescreve(QStringLiteral("Cod Cliente: "),
                                     QStringLiteral("Cod Cliente: ") + ds["Cod_Clifor"].AsString());

    // Screens showing the lines see the new ones.
    if (linhas.mudou()) {
        for (Table* t : {&TObserfat, &TObsCompl})
            if (t->Active() && t->State() == dsBrowse)
                t->Refresh();
    }
}

void TDMMovPed::TNotasBeforeDelete(DataSet& ds)
{
    // Read while the header is still the current row; the two companions below are found by these
    // values and not by where their cursors stand.
    const QVariantList chave = valores(ds, kDocumento);
    apagaSeHouver(TNotas_3, kDocumento, chave);
    apagaSeHouver(TNotasDataSoft, kDocumento, chave);

    // Order and link are set again because the loop below deletes whatever the cursor shows. If
    // they had been changed since the constructor, rows of other documents would go with it.
    TCarimbosNotas.SetIndexFieldNames(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;Dt_Entrada"));
    TCarimbosNotas.SetMasterSource(&TNotas, kDocumento);
    if (!TCarimbosNotas.Active())
        TCarimbosNotas.Open();
    // Several rows may belong to one document. Each pass deletes the first one left, until the
    // linked range is empty; a delete that throws ends the loop.
    while (!TCarimbosNotas.IsEmpty()) {
        TCarimbosNotas.First();
        TCarimbosNotas.Delete();
    }
}

void TDMMovPed::TNotasBeforeCancel(DataSet&)
{
    // Drops changes pending in the header's extension row together with the header's own. An error
    // here is swallowed so that it cannot stop the user from cancelling the header.
    try {
        if (!TNotas_3.Active())
            TNotas_3.Open();
        TNotas_3.Cancel();
    } catch (const std::exception&) {
    }
}

void TDMMovPed::TNotaiBeforeDelete(DataSet& ds)
{
    // The item's values are read before its companions are deleted, and each companion is sought
    // by the key it is linked with in the constructor.
    const QVariantList item = valores(ds, kItem);
    apagaSeHouver(TNotai_3, kItem, item);
    const QString itemProduto = kItem + QStringLiteral(";Parametro;Cod_Reduz");
    const QVariantList vItemProduto = valores(ds, itemProduto);
    apagaSeHouver(tbNFE_Notai_Veic, itemProduto, vItemProduto);
    apagaSeHouver(Tbnfe_notai_medicamentos, itemProduto, vItemProduto);
    // The names follow the companion's spelling and the values are read with the item's own. They
    // pair by position, so both lists must keep the same seven fields in the same sequence.
    apagaSeHouver(TNfe_notai_imp, QStringLiteral("Filial;Num_nota;Tipo_nota;Cod_clifor;Dt_entrada;Num_item;Cod_reduz"),
                  valores(ds, kItem + QStringLiteral(";Cod_Reduz")));
}

namespace {
/// A field a calculated-field routine reads on every field set: looked up
/// by name once, then taken by its place, checked against the name found
/// on each use (another layout, or the cursor opened again, looks it up
/// anew).
class CampoPorLugar {
public:
    explicit CampoPorLugar(QString nome) : nome_(std::move(nome)) {}
    Field& em(DataSet& ds)
    {
        // The remembered place may come from another data set or an earlier layout, so it is
        // checked against the field count before it is used.
        if (lugar_ >= 0 && lugar_ < ds.FieldCount()) {
            Field& f = ds.Fields(lugar_);
            // Compared with the field's own name as found, not with the name asked for, since the
            // two may differ in spelling and the shortcut would then never apply.
            if (f.FieldName() == achado_)
                return f;
        }
        Field& f = ds.FieldByName(nome_);
        achado_ = f.FieldName();
        // Forgotten before the search: if the field is not met among the data set's fields, the
        // next use looks it up by name again rather than trusting an old place.
        lugar_ = -1;
        for (int k = 0; k < ds.FieldCount(); ++k)
            if (&ds.Fields(k) == &f) {
                lugar_ = k;
                break;
            }
        return f;
    }

private:
    QString nome_, achado_;
    int lugar_ = -1;
};
} // namespace

namespace {
// The item's two totals. Both factors and every term are taken to four
// decimals first, as the stored Currency totals always were: 3 x 1.33333
// gives 3.9999. Run on every field set while an item is edited: their
// fields are not looked up by name on each run.
Moeda moedaDoCampoItem(DataSet& ds, CampoPorLugar& campo) { return Moeda::deDouble(campo.em(ds).AsFloat()); }

void calculaVlrTotItem(DataSet& ds)
{
    // They live on between calls, which is what makes remembering the places worthwhile, and each
    // thread has its own set, so two threads never write the same one.
    thread_local CampoPorLugar bt{QStringLiteral("BT_ICMS")}, bi{QStringLiteral("BI_ICMS")}, bo{QStringLiteral("BO_ICMS")},
        ipi{QStringLiteral("VLR_IPI")}, sub{QStringLiteral("Vlr_IcmSub")}, totItem{QStringLiteral("Vlr_TotItem")};
    // A value beyond the range of Moeda leaves the total as it was instead of breaking off the
    // user's typing. With BT_ICMS 100.00, VLR_IPI 5.00, Vlr_IcmSub 2.50 and the other two at zero,
    // the total is 107.50.
    try {
        const Moeda total = moedaDoCampoItem(ds, bt) + moedaDoCampoItem(ds, bi) + moedaDoCampoItem(ds, bo)
                            + moedaDoCampoItem(ds, ipi) + moedaDoCampoItem(ds, sub);
        totItem.em(ds).SetAsCurrency(total.paraDouble());
    } catch (const ErroFaixa&) {
    }
}

void calculaCalcTotalItem(DataSet& ds)
{
    thread_local CampoPorLugar qtd{QStringLiteral("QUANTIDADE")}, preco{QStringLiteral("PRECO_UNIT")},
        calcTotal{QStringLiteral("CalcTotalItem")};
    // The same guard as in the sum above: when a factor or the product is out of range,
    // CalcTotalItem keeps its earlier value. Otherwise 2.5 x 10.1234 gives 25.3085.
    try {
        calcTotal.em(ds).SetAsCurrency((moedaDoCampoItem(ds, qtd) * moedaDoCampoItem(ds, preco)).paraDouble());
    } catch (const ErroFaixa&) {
    }
}
} // namespace

// A new total needs a call here as well as a Calculo of its own in the constructor, so that both
// ways of calculating agree.
void TDMMovPed::TNotaiCalcFields(DataSet& ds)
{
    calculaVlrTotItem(ds);
    calculaCalcTotalItem(ds);
}

void TDMMovPed::TModeloNfCalcFields(DataSet& ds)
{
    ds["CALC_DESCRICAO"].SetAsString(ds["Modelo"].AsString() + QStringLiteral(" - ") + ds["Descricao"].AsString());
}

void TDMMovPed::TEstPromaCalcFields(DataSet& ds)
{
    // TSaldoProd only lends its database and layout; its position is neither used nor moved. While
    // it is closed, SaldoMes is not filled in, which also spares the query made for each product
    // row calculated.
    if (!TSaldoProd.Active())
        return;
    Banco& b = TSaldoProd.banco();
    const DefTabela& d = TSaldoProd.def();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ?")
                            .arg(b.nomeSql(QStringLiteral("Fisico")), b.nomeSql(d.nome), b.nomeSql(QStringLiteral("Filial")),
                                 b.nomeSql(QStringLiteral("Ano_Mes")), b.nomeSql(QStringLiteral("Cod_Reduz")));
    // The values are bound in the order of the question marks: branch, month, product. The month
    // is today's by this station's clock, written as four digits of year and two of month without
    // a separator.
    QSqlQuery q = b.executa(sql, {ds["Filial"].Value(), QDate::currentDate().toString(QStringLiteral("yyyyMM")),
                                  ds["Cod_Reduz"].Value()});
    Moeda soma;
    // A product may have several rows for the month. Each is taken to Moeda before it is added, so
    // the sum runs on four-decimal values; with no row at all the balance is zero.
    while (q.next())
        soma += Moeda::deDouble(q.value(0).toDouble());
    ds["SaldoMes"].SetAsCurrency(soma.paraDouble());
}

TDMMovPed& DMMovPed() { return modulo<TDMMovPed>(); }

void liberaDMMovPed() { liberaModulo<TDMMovPed>(); }

} // namespace krav
