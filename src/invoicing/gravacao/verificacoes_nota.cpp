/*
 * Decides whether a document may be saved and later records what the checks found.
 * preparaVerificacoes copies the document from the open rows and the database into a plain
 * DocumentoVerificado, sets up parameters and callbacks, and hands both to verificaDocumento,
 * which applies the rules and fills a ResultadoVerificacao. That result waits in the screen
 * logic's PreparoGravacaoNota until gravaVerificacoes writes the stamps and the items' parameter
 * from it. Questions to the user belong to the first half; the second does nothing unless the
 * first ended with the preparation marked as verified.
 */
#include "invoicing/gravacao/verificacoes_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/campo_moeda.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "services/parametros.h"
#include "services/saldo_limite_credito.h"

namespace krav {

namespace {

const QString kOrigemNatureza = QStringLiteral("Cfop da NF");
const QString kOrigemNaturezaItem = QStringLiteral("Cfop de Item da NF");
const QString kOrigemManual = QStringLiteral("Carimbo manual Item da NF");
const QString kOrigemAliqBase = QStringLiteral("Carimbo da aliqbase Item da NF");

// A code keeps the origin under which it was first found: if 7 comes from the header's nature and
// again from an item, only the header's pair stays. gravaVerificacoes inserts one row per pair, so
// a repeated code here would become a repeated row there. Codes of zero or less mean no stamp.
void adicionaCarimbo(ResultadoVerificacao& r, int codigo, const QString& origem)
{
    if (codigo <= 0)
        return;
    for (const auto& [c, o] : r.carimbos)
        if (c == codigo)
            return;
    r.carimbos.emplace_back(codigo, origem);
}

// Always returns false, so a check can show its message and refuse in a single return statement.
bool para(const QString& texto)
{
    dialogos().erro(texto);
    return false;
}

/// Referenced document: a model chosen needs the boxes that model uses.
bool verificaReferenciado(const DocumentoVerificado& d)
{
    if (d.refModelo.isEmpty())
        return true;
    // Only the first two characters decide, so the stored text must begin with the model's code;
    // whatever follows it is ignored.
    const QString m = d.refModelo.left(2);
    const bool chave = !d.refChave.trimmed().isEmpty();
    // The access key and model 55 go together: a key with model 01 is refused here, and model 55
    // without a key just below. The models handled further down are therefore reached only without
    // a key.
    if (chave && m != QLatin1String("55"))
        return para(QStringLiteral("Preencheu chave de acesso de nfe referenciada, mas não selecionou modelo!"));
    if (!chave && m == QLatin1String("55"))
        return para(QStringLiteral("Não preencheu chave de acesso de nfe referenciada, mas selecionou modelo 55!"));
    // The first missing box ends the check, so the user is told of one at a time.
    if (m == QLatin1String("01") || m == QLatin1String("04")) {
        const QString base = QStringLiteral("Selecionou Nf referenciada modelo %1, preencher ").arg(m);
        if (d.refNumero == 0)
            return para(base + QStringLiteral("numero da nota referenciada!"));
        if (d.refSerie.trimmed().isEmpty())
            return para(base + QStringLiteral("série da nota referenciada!"));
        if (!d.refData.isValid())
            return para(base + QStringLiteral("data da nota referenciada!"));
    }
    // A coupon asks for no series, but needs its ECF order number and COO. A model in neither
    // group passes with no further boxes.
    if (m == QLatin1String("2B") || m == QLatin1String("2C") || m == QLatin1String("2D")) {
        const QString base = QStringLiteral("Selecionou cupom fiscal referenciado, preencher ");
        if (d.refNumero == 0)
            return para(base + QStringLiteral("numero do cupom referenciado!"));
        if (!d.refData.isValid())
            return para(base + QStringLiteral("data do cupom referenciado!"));
        if (d.refNEcf == 0)
            return para(base + QStringLiteral("numero do ordem do cupom referenciado!"));
        if (d.refNCoo == 0)
            return para(base + QStringLiteral("numero do COO do cupom referenciado!"));
    }
    return true;
}

QString moeda12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

/// Credit limit: the document's goods and IPI over what the client still
/// owes. Each installation decides whether a password lets it through.
bool verificaCredito(const DocumentoVerificado& d, const ParametrosVerificacao& p, const QString& geraDupl,
                     ResultadoVerificacao& r)
{
    // When the branch does not control credit or the nature makes no receivables, creditoUtilizado
    // stays unset, and preparaVerificacoes then leaves the client's used credit on the screen
    // logic as it was.
    if (!d.filialLimiteCredito || geraDupl != QLatin1String("S"))
        return true;
    // With no callback the client counts as owing nothing. A callback that gives no balance
    // refuses the save, and no message is shown here.
    const std::optional<Moeda> saldo = p.saldoCliente ? p.saldoCliente() : std::optional<Moeda>(Moeda());
    if (!saldo)
        return false;
    r.creditoUtilizado = *saldo;
    // Reaching the limit exactly still passes: with a limit of 1000 and 600 owed, a document of
    // 400 goes through and one of 400.01 does not.
    if (r.somaCredito + *saldo <= d.limiteCredito)
        return true;
    dialogos().avisa(QStringLiteral("Limite de Crédito Ultrapassado!!!"));
    // The warning has been shown whichever case applies. One installation also sees the figures
    // and is refused, two groups may go on with a password, each with its own code, and the rest
    // are refused. A missing password callback counts as a refusal.
    switch (p.fatModNf) {
    case 95:
        dialogos().mostra(QStringLiteral("Limite: ") + moeda12(d.limiteCredito) + QStringLiteral("\rDuplicatas: ") +
                          moeda12(*saldo) + QStringLiteral("\rVl.Nota: ") + moeda12(r.somaCredito));
        return false;
    case 86:
    case 239:
        // Runs before the password is asked because it fills the log fields of the context that
        // describe the request.
        if (p.contextoSenhaCredito)
            p.contextoSenhaCredito();
        return p.senha && p.senha(134);
    case 102:
    case 147:
    case 180:
    case 188:
    case 280:
        return p.senha && p.senha(139);
    default:
        return false;
    }
}

} // namespace

// The checks run in order and the first refusal returns false, leaving r filled only up to that
// point, so r is to be used only after true. Messages not followed by a return merely warn, and
// the save goes on.
bool verificaDocumento(const DocumentoVerificado& d, const ParametrosVerificacao& p, ResultadoVerificacao& r)
{
    r = ResultadoVerificacao();
    const QString natureza = QString::number(d.natOper);
    // The first digit of the nature steers several rules below: 3 is taken as import, 7 as export,
    // 5 and 6 as sales. Nature 5102 gives 5.
    const QChar c = natureza.isEmpty() ? QChar() : natureza.at(0);

    if (!verificaReferenciado(d))
        return false;
    // Tests whether a history was found, not its value, so a history whose parameter is 0 is
    // accepted.
    if (!d.paramHist) {
        para(QStringLiteral("Historico não cadastrado. Selecione um histórico válido para a nf."));
        if (p.historicoInvalido)
            p.historicoInvalido();
        return false;
    }
    // Kept for gravaVerificacoes, which writes it into the items.
    r.paramHist = *d.paramHist;
    if (p.obrigaVendedor && d.codVend1 == 0)
        return para(QStringLiteral("Seleção de vendedor obrigatória! Selecione um vendedor e tente novamente!!!"));
    // Type 4 is held to stricter rules: four CST codes, and for an import the number and date of
    // the DI as well.
    if (d.tipoNota == 4) {
        for (const QString* cst : {&d.cstIcms, &d.cstIpi, &d.cstPis, &d.cstCofins})
            if (cst->trimmed().isEmpty())
                return para(QStringLiteral(
                    "Favor preencher os campos relativos a CST de Icms, Ipi, Pis e Cofins na guia ESCRITA!"));
        if (c == QLatin1Char('3')) {
            if (d.resiscomex.trimmed().isEmpty())
                return para(QStringLiteral("Informar Numero da DI!"));
            if (!d.dataDI.isValid())
                return para(QStringLiteral("Informar Data da DI!"));
        }
    }
    // Type 4 imports without a number were already refused above, so for the other types this
    // error is shown and the save continues. A number given without its type, on the other hand,
    // stops the save whatever the nature.
    if (d.resiscomex.trimmed().isEmpty()) {
        if (c == QLatin1Char('3'))
            dialogos().erro(QStringLiteral("Nota fiscal de IMPORTAÇÃO. Favor informar numero da DI!!!"));
    } else if (d.tipoDI.trimmed().isEmpty()) {
        return para(QStringLiteral("Nota fiscal de IMPORTAÇÃO com DI informada. Favor informar tipo da DI!!!"));
    }
    // A partner whose Sistema is "1" counts as a supplier here. Only natures beginning with 5 or 6
    // are blocked, so purchases from the same partner still pass.
    if (p.bloqueiaVendaFornecedor && d.sistemaCliente == QLatin1String("1") &&
        (c == QLatin1Char('5') || c == QLatin1Char('6')))
        return para(QStringLiteral("Empresa configurada para não efetuar venda para Fornecedor. Cadastre como CLIENTE "
                                   "para efetuar vendas!!!"));
    // A blank country skips both tests. Otherwise 1058, taken as Brazil, is refused with a nature
    // such as 7101, and another country is refused with one such as 5102.
    if (!d.codPais.trimmed().isEmpty()) {
        const bool brasil = d.codPais.trimmed() == QLatin1String("1058");
        const bool exterior = c == QLatin1Char('3') || c == QLatin1Char('7');
        if (!brasil && !exterior)
            return para(QStringLiteral("Você está selecionando cliente de fora do Brasil para natureza de operação nacional!!!"));
        if (brasil && exterior)
            return para(QStringLiteral("Você está selecionando cliente do Brasil para natureza de operação internacional!!!"));
    }
    // Nature 512 is refused on a 2003 date and 5102 on a 2002 date. An invalid date has year 0 in
    // Qt, so it falls under the older, three-digit rule.
    if (d.dtEntrada.year() >= 2003 && d.natOper < 999)
        return para(QStringLiteral("Para esta data, a natureza de operação deve ter 4 dígitos!!!"));
    if (d.dtEntrada.year() <= 2002 && d.natOper > 999)
        return para(QStringLiteral("Para esta data, a natureza de operação deve ter 3 dígitos!!!"));
    if (d.finalidadeNFe == 2 && d.refChave.trimmed().isEmpty())
        dialogos().avisa(QStringLiteral("Nota fiscal COMPLEMENTAR : você não preencheu a NF-e referenciada!!!"));
    if (c == QLatin1Char('7') && (d.ufEmbarq.trimmed().isEmpty() || d.locEmbarq.trimmed().isEmpty()))
        dialogos().avisa(QStringLiteral("Para nota fiscal de EXPORTAÇÃO, você deve preencher os campos \"UF Embarque\" e "
                                        "\"Local Embarque\"!!!"));

    // Stamps and the walk over the items.
    adicionaCarimbo(r, d.carimboNatureza, kOrigemNatureza);
    QString semBases;
    bool naturezaUsada = false;
    // mudancas counts runs of equal natures in item order, not distinct natures: 5102, 5405, 5102
    // makes three. A value of 1 therefore means that the items share one nature.
    int mudancas = 0, ultimaNatureza = 0;
    QString ultimoComplemento;
    for (size_t k = 0; k < d.itens.size(); ++k) {
        const ItemVerificado& i = d.itens[k];
        adicionaCarimbo(r, i.carimboNatureza, kOrigemNaturezaItem);
        adicionaCarimbo(r, i.carCodigo, kOrigemManual);
        adicionaCarimbo(r, i.carimboAliqBase, kOrigemAliqBase);
        // An item with its size filled in is left out of the zero-base question.
        if (i.baseIcms() == Moeda() && i.tamanho.trimmed().isEmpty())
            semBases += QStringLiteral("Item: ") + QString::number(i.numItem) + QLatin1Char('\r');
        if (i.natOper == d.natOper)
            naturezaUsada = true;
        // Only the nature itself starts a new run. A complement that differs under the same nature
        // is not noticed, and the complement kept is that of the run's first item.
        if (i.natOper != ultimaNatureza) {
            ultimaNatureza = i.natOper;
            ultimoComplemento = i.complNatOp;
            ++mudancas;
        }
        // The three sums serve different ends: valorBruto, from the IPI bases plus the item
        // discount, is the base of the seller's discount limit, and somaCredito, from the ICMS
        // bases plus IPI, is what is held against the credit limit.
        r.valorBruto += i.btIpi + i.boIpi + i.biIpi + i.vlrDescit;
        r.somaBases += i.baseIcms();
        r.somaCredito += i.baseIcms() + i.vlrIpi;
        // maiorItem is a position in d.itens, not the item's number. The strict comparison keeps
        // the first of equal items, and a negative value means none has been chosen yet.
        if (r.maiorItem < 0 || i.baseIcms() > d.itens[size_t(r.maiorItem)].baseIcms())
            r.maiorItem = int(k);
    }
    // Any answer other than Sim stops the save, and the user is asked once for the whole list
    // rather than item by item.
    if (!semBases.isEmpty() &&
        dialogos().confirma(QStringLiteral("O sistema encontrou itens com as 3 bases de icms zerada: ") + semBases +
                            QStringLiteral("\r\rDeseja continuar?\r\rClique em Sim para continuar, ou clique em Não e "
                                           "corrija os erros antes de prosseguir!")) != Botao::Sim)
        return false;
    // Needs at least two runs, because with a single one the header takes over the items' nature
    // further down and nothing is left to warn about.
    if (!naturezaUsada && mudancas >= 2 && d.tipoNota != 3 && d.tipoNota != 4 &&
        p.subModoFaturamento != QLatin1String("CTR") && !d.itens.empty())
        dialogos().avisa(QStringLiteral("ATENÇÃO : a natureza de operação utilizada no lançamento desta nota fiscal não "
                                        "foi utilizada em nenhum item da nota.\r\rVerifique, pois isto vai gerar erros no "
                                        "SINTEGRA."));
    // A seller that cannot be found sets no limit (the original read
    // whichever seller row the table stood on).
    if (p.controlaDescontoVendedor && d.vlrDescon > Moeda() && d.codVend1 > 0 && d.descontoVendedor) {
        // The seller's figure is a percentage: on a gross value of 2000 with 5 the limit is 100,
        // so a discount of 100 passes and 100.01 calls for the password.
        const Moeda percentual = *d.descontoVendedor;
        const Moeda limite = r.valorBruto * percentual / 100;
        if (d.vlrDescon > limite) {
            dialogos().avisa(QStringLiteral("Desconto maior que o limite!\r\rO desconto máximo é de ") +
                             Format(QStringLiteral("%m"), {limite}) + QStringLiteral("\rPercentual máximo do vendedor : ") +
                             FloatToStr(percentual.paraDouble()));
            if (p.paginaDesconto)
                p.paginaDesconto();
            // Without a password callback the discount is refused as if the password had been
            // denied.
            if (!p.senha || !p.senha(122)) {
                para(QStringLiteral("Digite o valor do desconto novamente... após, tente gravar..."));
                if (p.descontoRecusado)
                    p.descontoRecusado();
                return false;
            }
        }
    }
    r.natOper = d.natOper;
    r.complNatOp = d.complNatOp;
    // When the items agree on one nature that is not the header's, theirs wins: a header with 5102
    // whose items are all 5405 goes on as 5405. Only the result changes here; preparaVerificacoes
    // copies it to the header row once the checks have passed.
    if (mudancas == 1 && ultimaNatureza != d.natOper) {
        r.naturezaMudou = true;
        r.natOper = ultimaNatureza;
        r.complNatOp = ultimoComplemento;
    }
    // Asked with the nature chosen just above, not the header's old one. No value means the nature
    // is not registered, while an empty text means it is but makes no receivables, which also
    // switches off the credit check.
    const std::optional<QString> geraDupl =
        p.geracaoDuplicatas ? p.geracaoDuplicatas(r.natOper, r.complNatOp) : std::optional<QString>(QString());
    if (!geraDupl)
        return para(QStringLiteral("Tributação da nota incorreta. Natureza de operação selecionada (") +
                    QString::number(r.natOper) + QLatin1Char('-') + r.complNatOp +
                    QStringLiteral(") não foi encontrada. Verifique e tente novamente!"));
    // Client and branch in the same state require a nature beginning with 1 or 5, and different
    // states require another digit. So 6102 within the state is refused, and so is 5102 across
    // states. Natures beginning with 3 or 7 count as outside, so there the two states must differ.
    const QString nova = QString::number(r.natOper);
    const bool interna = nova.startsWith(QLatin1Char('1')) || nova.startsWith(QLatin1Char('5'));
    if ((d.estadoCliente == d.estadoFilial) != interna)
        return para(QStringLiteral("Estado não fecha com a natureza..."));
    // Credit comes last, so its password is requested only for a document that has passed the
    // other checks.
    return verificaCredito(d, p, *geraDupl, r);
}

// ---- the save's step ---------------------------------------------------------------

std::shared_ptr<PreparoGravacaoNota> novoPreparoGravacaoNota() { return std::make_shared<PreparoGravacaoNota>(); }

namespace {

// Qt binds a null QString as SQL NULL, and a comparison with NULL matches no row. This turns it
// into an empty, non-null text so that natures with a blank complement are found.
QString naChave(const QString& s) { return s.isEmpty() ? QStringLiteral("") : s; }

// With no company database open, each parameter reads as false and its rule is off.
bool parametro(const char* nome)
{
    return temBancoEmpresa() &&
           LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

// Gathers what verificaDocumento needs, so that the rules themselves run on plain values. Header
// and extension come from the open rows, including unposted edits, whereas the items are read from
// the Notai table and count only as they stand there.
DocumentoVerificado leDocumento(TDMMovPed& dm)
{
    Table& n = dm.TNotas;
    Table& n3 = dm.TNotas_3;
    Banco& b = n.banco();
    auto f = [&](const char* c) -> Field& { return n.FieldByName(QString::fromLatin1(c)); };
    DocumentoVerificado d;
    d.tipoNota = int(f("Tipo_Nota").AsInteger());
    d.natOper = int(f("Nat_Oper").AsInteger());
    d.complNatOp = f("COMPLNATOP").AsString();
    d.dtEntrada = f("DT_ENTRADA").AsDate();
    d.estHist = int(f("Est_Hist").AsInteger());
    d.codVend1 = int(f("Cod_Vend1").AsInteger());
    d.codClifor = int(f("Cod_Clifor").AsInteger());
    d.numNota = int(f("Num_Nota").AsInteger());
    d.resiscomex = f("Resiscomex").AsString();
    d.vlrDescon = leMoeda(f("VLR_DESCON"));
    const int filial = int(f("Filial").AsInteger());
    if (!n3.Active())
        n3.Open();
    // A document without an extension row keeps the defaults in these fields, so it carries no
    // referenced document, CST codes or DI details into the checks.
    if (!n3.Eof()) {
        auto g = [&](const char* c) -> Field& { return n3.FieldByName(QString::fromLatin1(c)); };
        d.refModelo = g("NfReferenciada_Modelo").AsString();
        d.refChave = g("RefNfe").AsString();
        d.refSerie = g("NfReferenciada_Serie").AsString();
        d.refNumero = int(g("NfReferenciada_Numero").AsInteger());
        d.refData = g("NfReferenciada_DataEmi").AsDate();
        d.refNEcf = int(g("NfReferenciada_nECF").AsInteger());
        d.refNCoo = int(g("NfReferenciada_nCOO").AsInteger());
        d.cstIcms = g("CstIcms_NF").AsString();
        d.cstIpi = g("CstIpi_NF").AsString();
        d.cstPis = g("CstPis_NF").AsString();
        d.cstCofins = g("CstCofins_NF").AsString();
        d.tipoDI = g("TipoDocImportacao").AsString();
        d.dataDI = g("DataDI").AsDate();
        d.finalidadeNFe = int(g("FinalidadeNFe").AsInteger());
        d.ufEmbarq = g("UFEmbarq").AsString();
        d.locEmbarq = g("XLocEmbarq").AsString();
    }
    for (const char* t : {"Clifor", "Filial", "HISTEST", "Vendedor", "Natuoper", "Notai", "Estado", "Aliqbase"})
        b.garanteTabela(QString::fromLatin1(t));
    {
        QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT c.Sistema, c.Cod_Pais, c.ESTADO, c.LIMITCRED, e.REGIAOFISC "
                                                        "FROM Clifor c LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
                                                        "WHERE c.Filial = ? AND c.Cod_Clifor = ?"),
                                         {filial, d.codClifor});
        // Taken from the client's state and used below to pick the rate row of each item. It stays
        // blank when the client is not found.
        QString regiao;
        if (q.next()) {
            d.sistemaCliente = q.value(0).toString();
            d.codPais = q.value(1).toString();
            d.estadoCliente = q.value(2).toString();
            d.limiteCredito = Moeda::deDouble(q.value(3).toDouble());
            regiao = q.value(4).toString();
        }
        q.finish();
        // The branch row and the seller's discount are looked up under the context's current
        // branch, while the client and the items use the Filial of the header.
        QSqlQuery fil = b.executaPreparada(QStringLiteral("SELECT Fil_Estado, FatLimCred FROM Filial WHERE Filial = ?"),
                                           {contexto().FilialAtual});
        if (fil.next()) {
            d.estadoFilial = fil.value(0).toString();
            d.filialLimiteCredito = fil.value(1).toString() == QLatin1String("S");
        }
        fil.finish();
        // An invalid result leaves paramHist empty, which verificaDocumento turns into a refusal.
        const QVariant hist = b.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {d.estHist});
        if (hist.isValid())
            d.paramHist = hist.toInt();
        // The seller's maximum discount is the sellers' registry's field:
        // a company whose sellers' table never had it sets no limit.
        if (Catalogo::global().obtem(QStringLiteral("Vendedor")).campo(QStringLiteral("Desconto"))) {
            const QVariant desconto = b.escalar(
                QStringLiteral("SELECT Desconto FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                {contexto().FilialAtual, d.codVend1});
            if (desconto.isValid())
                d.descontoVendedor = Moeda::deDouble(desconto.toDouble());
        }
        // An invalid result converts to 0, which adicionaCarimbo ignores, so a nature without a
        // stamp needs no case of its own.
        d.carimboNatureza = b.escalar(QStringLiteral("SELECT Car_Codigo FROM Natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = ?"),
                                      {d.natOper, naChave(d.complNatOp)})
                                .toInt();
        // The left joins keep items that have no registered nature or rate row; an inner join
        // would drop them from the sums and the checks. COALESCE does for a null complement what
        // naChave does for the header's. The columns are read by position below, so their order
        // must not change alone.
        static const QString itens = QStringLiteral(
            "SELECT i.Num_Item, i.Nat_Oper, i.ComplNatOp, i.TAMANHO, i.Car_Codigo, o.Car_Codigo, a.COD_CARIMB, "
            "i.BT_ICMS, i.BI_ICMS, i.BO_ICMS, i.BT_IPI, i.BI_IPI, i.BO_IPI, i.VLR_DESCIT, i.VLR_IPI "
            "FROM Notai i "
            "LEFT JOIN Natuoper o ON o.Cod_NatOpe = i.Nat_Oper AND o.COMPLNATOP = COALESCE(i.ComplNatOp, '') "
            "LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
            "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
            "ORDER BY i.Num_Item");
        // On the engine's own interface, the statement kept prepared.
        ConsultaLinhas(b, itens, {regiao, filial, d.numNota, d.tipoNota, d.codClifor, b.paraMotor(d.dtEntrada, TipoCampo::Date)},
                       [&](const LinhaConsulta& i) {
                           ItemVerificado it;
                           it.numItem = int(i.inteiro(0));
                           it.natOper = int(i.inteiro(1));
                           it.complNatOp = i.texto(2);
                           it.tamanho = i.texto(3);
                           it.carCodigo = int(i.inteiro(4));
                           it.carimboNatureza = int(i.inteiro(5));
                           it.carimboAliqBase = int(i.inteiro(6));
                           // Columns 7 to 14 go into these fields in the order of the SELECT, from
                           // BT_ICMS at 7 to VLR_IPI at 14; the two lists must be changed
                           // together.
                           int c = 7;
                           for (Moeda* m : {&it.btIcms, &it.biIcms, &it.boIcms, &it.btIpi, &it.biIpi, &it.boIpi,
                                            &it.vlrDescit, &it.vlrIpi})
                               *m = i.moeda(c++);
                           d.itens.push_back(it);
                       });
    }
    return d;
}

} // namespace

// Returns false when a check refuses. The preparation then stays unverified and the header row is
// not changed.
bool preparaVerificacoes(MovFaturaLogica& l)
{
    TDMMovPed& dm = l.moduloMovimento();
    Banco& b = dm.TNotas.banco();
    const Contexto& ctx = contexto();
    const DocumentoVerificado d = leDocumento(dm);
    ParametrosVerificacao p;
    p.fatModNf = ctx.FatModNf;
    p.modoFaturamento = ctx.ModoFaturamento;
    p.subModoFaturamento = ctx.SubModoFaturamento;
    p.obrigaVendedor = parametro("ObrigaSelVendedorNfFat");
    p.bloqueiaVendaFornecedor = parametro("BloqueiaVendaFornecedores");
    p.controlaDescontoVendedor = parametro("ControlarDescontoItemPercVendedor");
    // A screen logic with no autorizaSenha set refuses each request.
    p.senha = [&l](int codigo) { return l.autorizaSenha && l.autorizaSenha(codigo); };
    p.contextoSenhaCredito = [&dm] {
        Contexto& c = contexto();
        c.OperacaoLogSenha.clear();
        c.TabelaLogSenha = QStringLiteral("CLIFOR");
        // The order the document came from, when the order screen saves it.
        const bool pedido = dm.TPdcps.Active() && !dm.TPdcps.Eof();
        // Without a current order row, or without the field in it, the text is blank and the log
        // line keeps only its labels.
        const auto texto = [&](const char* nome) {
            Field* f = pedido ? dm.TPdcps.FindField(QString::fromLatin1(nome)) : nullptr;
            return f ? f->AsString() : QString();
        };
        c.RegistroLogSenha =
            QStringLiteral("Pedido: ") + texto("Num_Pdcp") + QStringLiteral(" / Cliente: ") + texto("Cod_CliFor");
    };
    // COALESCE separates two cases that would look alike: a nature registered with a null flag
    // gives an empty text, and a nature with no row gives no value, which stops the save.
    p.geracaoDuplicatas = [&b](int natureza, const QString& complemento) -> std::optional<QString> {
        const QVariant v = b.escalar(QStringLiteral("SELECT COALESCE(GERA_DUPL, '') FROM Natuoper WHERE Cod_NatOpe = ? AND "
                                                    "COMPLNATOP = ?"),
                                     {natureza, naChave(complemento)});
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    };
    // Holds d by reference, which is sound because p is used only inside this function, while d is
    // still alive.
    p.saldoCliente = [&d] { return SaldoLimiteCredito(d.codClifor, d.numNota); };

    PreparoGravacaoNota& preparo = l.preparoGravacao();
    TelaMovFatura* tela = preparo.tela;
    // Clears what an earlier attempt left, such as its stamps, split plan or verified mark, and
    // keeps only the window. It must come before verificaDocumento, which writes straight into
    // this object.
    preparo = PreparoGravacaoNota();
    preparo.tela = tela;
    // Without a window these callbacks stay empty; verificaDocumento tests each one before calling
    // it.
    if (tela) {
        p.historicoInvalido = [tela] { tela->habilitaHistorico(); };
        p.paginaDesconto = [tela] { tela->mostraPaginaDesconto(); };
        p.descontoRecusado = [tela] { tela->focaDesconto(); };
    }
    if (!verificaDocumento(d, p, preparo.verificacao))
        return false;
    const ResultadoVerificacao& r = preparo.verificacao;
    // Set only when the credit check ran, so another document's figure is not replaced by a zero
    // that was never computed.
    if (r.creditoUtilizado)
        l.CreditoUtilizadoCliente = *r.creditoUtilizado;
    // The fields are changed in the header row but not posted here.
    if (r.naturezaMudou) {
        dm.TNotas.FieldByName(QStringLiteral("Nat_Oper")).SetAsInteger(r.natOper);
        dm.TNotas.FieldByName(QStringLiteral("COMPLNATOP")).SetAsString(r.complNatOp);
    }
    // Marked last, since gravaVerificacoes takes it as proof that the result is complete.
    preparo.verificado = true;
    return true;
}

// Has to run inside the save's open transaction, which the otherwise unused parameter asks the
// caller to have.
void gravaVerificacoes(MovFaturaLogica& l, Transacao&)
{
    PreparoGravacaoNota& preparo = l.preparoGravacao();
    if (!preparo.verificado)
        return;
    Table& n = l.moduloMovimento().TNotas;
    Banco& b = n.banco();
    b.garanteTabela(QStringLiteral("NOTAS_Carimbos"));
    // The values follow the order of the placeholders in onde, with the date last for the
    // condition that each statement adds.
    const QVariantList chave{n.FieldByName(QStringLiteral("Filial")).AsInteger(),
                             n.FieldByName(QStringLiteral("Num_Nota")).AsInteger(),
                             n.FieldByName(QStringLiteral("Tipo_Nota")).AsInteger(),
                             n.FieldByName(QStringLiteral("Cod_Clifor")).AsInteger(),
                             b.paraMotor(n.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate(), TipoCampo::Date)};
    // Ends in AND on purpose: each statement appends its own date condition, and the update of the
    // items adds its parameter test after that.
    const QString onde = QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND ");
    // The stamps never stop the save: under a savepoint of their own, a
    // failure takes back only them and is told once the save is committed.
    try {
        Transacao carimbos(b);
        // Removing the old rows first makes a repeated save replace the stamps: a document that
        // had 3 and 8 and now yields only 8 ends with 8 alone.
        b.executaPreparada(QStringLiteral("DELETE FROM NOTAS_Carimbos WHERE ") + onde + QStringLiteral("Dt_Entrada = ?"), chave);
        for (const auto& [codigo, origem] : preparo.verificacao.carimbos)
            b.executaPreparada(QStringLiteral("INSERT INTO NOTAS_Carimbos (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, "
                                              "Dt_Entrada, Cod_Carimbo, Origem) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               chave + QVariantList{codigo, origem});
        carimbos.confirma();
    } catch (const std::exception& e) {
        preparo.falhaCarimbos = QString::fromUtf8(e.what());
    }
    // Only the items whose parameter differs are written: a row written
    // unchanged would still have its entry moved in the items' indexes.
    if (contexto().ModoFaturamento == QLatin1String("FAT"))
        b.executaPreparada(QStringLiteral("UPDATE Notai SET Parametro = ? WHERE ") + onde +
                               QStringLiteral("DT_ENTRADA = ? AND (Parametro IS NULL OR Parametro <> ?)"),
                           QVariantList{preparo.verificacao.paramHist} + chave + QVariantList{preparo.verificacao.paramHist});
}

} // namespace krav
