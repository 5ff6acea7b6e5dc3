/*
 * Prepares and closes the screen that splits an invoice's amount into receivables by payment term.
 * mostra must run first: it fills the lists, the header, branch and client rows and the proposed
 * values that the other handlers read. From there grava computes a plan, cancela makes one without
 * new rows, and the manual and by-days splits come back through fechaManual and fechaPorDia. Two
 * members carry state between these steps: auditoria_ gathers the audit rows, and pendente_ holds
 * manual entries until juntaPendente puts them in plano. The receivables stay in memory here and
 * reach the caller through plano.
 */
#include "receivables/desdobramento_tela.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "receivables/instalacoes_receber.h"
#include "receivables/leitura_receber.h"
#include "receivables/lote_contabil.h"
#include "receivables/TfoRecebeNossoNumero.h"
#include "receivables/tabelas_receber.h"
#include "services/parametros.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace krav {

using namespace receber;

// Without a branch the list mixes the terms of all branches, and a Vencimento is not given its
// branch here. The code as second sort key keeps terms of equal description in a steady order.
std::vector<Vencimento> leVencimentos(Banco& b, std::optional<int> filial)
{
    std::vector<Vencimento> r;
    QSqlQuery q = filial ? b.executa(QStringLiteral("SELECT * FROM Vencto WHERE Filial = ? ORDER BY Descricao, Vct_Codigo"),
                                     {*filial})
                         : b.executa(QStringLiteral("SELECT * FROM Vencto ORDER BY Descricao, Vct_Codigo"));
    while (q.next()) {
        Vencimento v;
        v.codigo = q.value(QStringLiteral("Vct_Codigo")).toInt();
        v.descricao = q.value(QStringLiteral("Descricao")).toString();
        // The columns count from 1 and the arrays from 0: n = 0 reads VCT_VENC1 and VCT_PERC1, n =
        // 11 reads VCT_VENC12 and VCT_PERC12.
        for (int n = 0; n < 12; ++n) {
            v.dias[n] = q.value(QStringLiteral("VCT_VENC%1").arg(n + 1)).toInt();
            v.percentual[n] = moeda(q.value(QStringLiteral("VCT_PERC%1").arg(n + 1)));
        }
        v.desconto = moeda(q.value(QStringLiteral("VCT_PDESC")));
        v.acrescimo = moeda(q.value(QStringLiteral("VCT_PACRES")));
        // Has to follow the loop above, since the text is built from the days just read.
        if (v.descricao.isEmpty())
            v.descricao = descricaoVencimento(v);
        r.push_back(v);
    }
    return r;
}

// Works in two passes, first collecting the unnamed terms and then updating them, so that Vencto
// is not changed while it is still being read. Only the code and the days are loaded; the
// percentages keep their defaults.
void completaDescricoesVencimento(Banco& b)
{
    std::vector<Vencimento> semDescricao;
    // Parallel to semDescricao: entry i is the branch of term i. The update needs both, as it
    // finds a row by branch and code.
    std::vector<int> filiais;
    QSqlQuery q = b.executa(QStringLiteral("SELECT * FROM Vencto WHERE Descricao IS NULL OR Descricao = ''"));
    while (q.next()) {
        Vencimento v;
        v.codigo = q.value(QStringLiteral("Vct_Codigo")).toInt();
        for (int n = 0; n < 12; ++n)
            v.dias[n] = q.value(QStringLiteral("VCT_VENC%1").arg(n + 1)).toInt();
        semDescricao.push_back(v);
        filiais.push_back(q.value(QStringLiteral("Filial")).toInt());
    }
    // Ends the read before the updates on the same table start.
    q.finish();
    // Only a row still without one: another station may have just named it.
    for (size_t i = 0; i < semDescricao.size(); ++i)
        b.executa(QStringLiteral("UPDATE Vencto SET Descricao = ? WHERE Filial = ? AND Vct_Codigo = ? "
                                 "AND (Descricao IS NULL OR Descricao = '')"),
                  {descricaoVencimento(semDescricao[i]), filiais[i], semDescricao[i].codigo});
}

// Only a reference is kept, so the Banco must outlive this object.
DesdobDupliLogica::DesdobDupliLogica(Banco& b) : b_(b) {}

// The pointer goes into `vencimentos` and is good only until that list is loaded again. A code
// that is not in the branch's list gives nullptr, which callers must test.
const Vencimento* DesdobDupliLogica::termo(int codigo) const
{
    for (const Vencimento& v : vencimentos)
        if (v.codigo == codigo)
            return &v;
    return nullptr;
}

// Empty both when no term is chosen and when the chosen code is not in the list.
QString DesdobDupliLogica::textoVencimento() const
{
    const Vencimento* v = vencimento ? termo(*vencimento) : nullptr;
    return v ? v->descricao : QString();
}

// The shared text of the audit rows. planoCancelado and abreManual search it for "NF: " to change
// the label, so a new spelling here must be carried over there.
QString DesdobDupliLogica::resumo(Moeda valor) const
{
    return QStringLiteral("NF: ") + de(cab_, "Num_Nota").toString() + QStringLiteral("|Clifor: ") +
           de(cab_, "Cod_Clifor").toString() + QStringLiteral("|Data: ") + DateToStr(de(cab_, "DT_ENTRADA").toDate()) + QStringLiteral("|Valor Total Dpl: ") +
           Format(QStringLiteral("%.2n"), {valor});
}

// Starts from a clean state, so nothing of an earlier split leaks into this one. The order counts:
// the rows and lists are read first, then the proposed values that depend on them, and last the
// accounts, whose check needs the branch in e_.
void DesdobDupliLogica::mostra(const EntradaDesdobramento& e)
{
    namespace in = instalacoes;
    e_ = e;
    plano = PlanoDesdobramento();
    auditoria_.clear();
    foco.clear();
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const int filial = e.documento.filial;
    // Names are put in capitals because the caller's spelling may vary. Two names that differ only
    // in case end up as one entry, the last one read winning.
    cab_.clear();
    for (auto it = e.cabecalho.cbegin(); it != e.cabecalho.cend(); ++it)
        cab_.insert(it.key().toUpper(), it.value());
    garanteTabelasReceber(b_);

    // Manual entries are kept only while the same split is open; a new showing drops them.
    pendente_ = PlanoDesdobramento();
    negocio.reset();
    gravarHabilitado = cancelarHabilitado = manualHabilitado = porDiaHabilitado = true;
    if (e.modoEdicao == QLatin1String("A") && e.DuplicatasNotaEncontradas)
        cancelarHabilitado = false;
    // Comes after the edit-mode test so that its own choice for "Cancelar" wins: the three ways of
    // making new receivables are closed and leaving is allowed.
    if (e.DuplicataNotaBaixada) {
        gravarHabilitado = manualHabilitado = porDiaHabilitado = false;
        cancelarHabilitado = true;
    }
    if (in::desdobramentoObrigatorio(fat))
        cancelarHabilitado = false;
    // A screen without any enabled button could never be left.
    if (!gravarHabilitado)
        cancelarHabilitado = true;

    // Terms without a description, of every branch, get one built from
    // their days, written back; then the lists.
    completaDescricoesVencimento(b_);
    // Read after the descriptions were completed, so the list already shows them, and before
    // escolheVencimento below, which searches it.
    vencimentos = leVencimentos(b_, filial);
    bancos = lista(b_, QStringLiteral("SELECT Cod_Banco, ABREV FROM Banco WHERE Filial = ? ORDER BY ABREV"), {filial});
    tiposDocumento = lista(b_, QStringLiteral("SELECT TDoc_Cod, TDOC_NOME FROM TIPOD_CC ORDER BY TDOC_NOME"));
    vendedores =
        lista(b_, QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY NOME_VENDE"), {filial});
    fluxos = lista(b_, QStringLiteral("SELECT Reduzido, DESCRICAO FROM PLNCTAFC ORDER BY DESCRICAO"));
    negocios = lista(b_, QStringLiteral("SELECT CodNegocio, DESCRICAO FROM NEGOCIO WHERE Filial = ? ORDER BY DESCRICAO"),
                     {filial});

    filial_ = linha(b_, QStringLiteral("Filial"), QStringLiteral("Filial = ?"), {filial});
    const int clienteCab = de(cab_, "Cod_Clifor").toInt();
    cliente_ = linha(b_, QStringLiteral("Clifor"), QStringLiteral("Filial = ? AND Cod_Clifor = ?"), {filial, clienteCab});
    // Only an exact "S" turns accounting on; a null or any other value leaves it off, and then
    // neither the account check in grava nor the lot applies.
    contabil_ = b_.escalar(QStringLiteral("SELECT Contabil FROM FATURCFG WHERE Filial = ?"), {filial}).toString() ==
                QLatin1String("S");
    const QString f = QString::number(filial);
    desativaObrigContas_ = LeParametroBooleano(b_, f, QStringLiteral("DesativaObrigLctoCtbDesdobrDupl"));
    ratearIpi_ = LeParametroBooleano(b_, f, QStringLiteral("RatearIpiParcelas"));
    fluxo = codigo(de(filial_, "Reduzido"));

    // Either rule locks the commission, but only the first one locks the discount as well.
    comissaoHabilitada = !in::comissaoEDescontoFixos(fat) && !in::comissaoFixa(fat);
    descontoHabilitado = !in::comissaoEDescontoFixos(fat);

    // The header's values are the starting point; for a new invoice several of them are replaced
    // below.
    prazo = de(cab_, "Prazo").toString();
    vendedor1 = codigo(de(cab_, "Cod_Vend1"));
    vendedor2 = codigo(de(cab_, "Cod_Vend2"));
    vlrEntrada = moeda(de(cab_, "Vlr_EntrDupli"));
    dtEntrada = de(cab_, "Dt_EntrDupli").toDate();
    transfIcms = moeda(de(cab_, "Transf_Icms"));
    comissao = moeda(de(cab_, "Comis1_Dupli"));
    desconto = moeda(de(cab_, "Desc_Venc"));
    diasDesconto = de(cab_, "Dias_DescDupli").toInt();
    observacao.clear();

    // Any mode but "I" shows the bank, term and document type saved in the header. A new invoice
    // gets them proposed from the order, the client and the branch.
    if (e.modoEdicao != QLatin1String("I")) {
        vencimento = codigo(de(cab_, "Vct_codigo"));
        banco = codigo(de(cab_, "Cod_Banco"));
        tipoDocumento = codigo(de(cab_, "TDoc_Cod"));
    } else {
        // The first source that applies decides: the order gives term and commission; the
        // context's term comes next and leaves the header's commission standing; otherwise the
        // client's record is used.
        if (e.pedido) {
            vencimento = codigo(e.pedido->vencimento);
            comissao = e.pedido->comissao;
        } else if (in::vencimentoDosPedidos(fat) && e.pedidosCliente) {
            vencimento = codigo(ctx.CondicaoPagamentoPedido);
        } else {
            vencimento = codigo(de(cliente_, "Vct_Codigo"));
            comissao = moeda(de(cliente_, "Comissao"));
            // A client without a commission falls back on the first seller's: client 0 and seller
            // 3 give 3. Without a seller it stays at zero.
            if (comissao == Moeda() && vendedor1)
                comissao = moeda(b_.escalar(QStringLiteral("SELECT COMISSAO FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                                            {filial, *vendedor1}));
            // Replaces only the term; the commission found from the client or seller remains.
            if (in::vencimentoDoCabecalho(fat))
                vencimento = codigo(de(cab_, "Vct_codigo"));
        }
        banco = codigo(de(cliente_, "Cod_Banco"));
        tipoDocumento = codigo(de(filial_, "TDoc_Cod"));
        // The first test wins: Tipo_Nota 3 gives 100 even when Est_Hist is 61. When neither
        // matches, the branch's type set above stays.
        if (in::tipoDocumentoPelaNota(fat)) {
            if (de(cab_, "Tipo_Nota").toInt() == 3)
                tipoDocumento = 100;
            else if (de(cab_, "Est_Hist").toInt() == 61)
                tipoDocumento = 2;
        }
        // Drops what was read from the header a few lines up: a new invoice starts without down
        // payment or discount. The down payment's date is not reset.
        diasDesconto = 0;
        vlrEntrada = desconto = Moeda();
        transfIcms = moeda(de(cliente_, "Transf_ICMS"));
    }
    // vencimento already holds this code, so the call serves for its surcharge notice. It is made
    // only when the client has a term of its own.
    if (codigo(de(cliente_, "Vct_Codigo")) && vencimento)
        escolheVencimento(*vencimento);
    // Puts the header's text back, because the call above replaced it with the term's description.
    prazo = de(cab_, "Prazo").toString();
    // A commission passed by the caller beats all the sources above; zero counts as not given.
    if (e.comissaoVendedor1 != Moeda())
        comissao = e.comissaoVendedor1;

    // The order fixes the meaning of the index in `contas`: 0 cash, 1 term, 2 labour. loteContabil
    // passes the accounts on in this same order.
    const char* parametros[] = {"ContaContabilFatAVistaDesdobDpl", "ContaContabilFatAPrazoDesdobDpl",
                                "ContaContabilFatAMobDesdobDpl"};
    for (int i = 0; i < 3; ++i) {
        contas[i] = LeParametroTexto(b_, f, QString::fromLatin1(parametros[i]));
        nomesContas[i].clear();
        if (!contas[i].isEmpty())
            saiConta(i);
    }
}

// A code missing from the list is still kept as the chosen one, with an empty `prazo`. The
// surcharge is only announced here, with no amount changed: 2 % on 1,500.00 shows 2 × 1,500.00 /
// 100 = 30.00.
void DesdobDupliLogica::escolheVencimento(int c)
{
    vencimento = c;
    const Vencimento* v = termo(c);
    prazo = v ? v->descricao : QString();
    if (v && v->acrescimo > Moeda())
        dialogos().informa(QStringLiteral("Atenção : Vencimento com acréscimo de ") + FloatToStr(v->acrescimo.paraDouble()) +
                           QStringLiteral(" %\r\rTotal Acréscimo : ") +
                           Format(QStringLiteral("%m"), {v->acrescimo * e_.valor / Moeda::deInteiro(100)}));
}

// A blank field just clears the name. Text that is not a whole number counts as an unknown account
// without a query, and so does an account whose name is null. The typed text stays in `contas`
// either way.
void DesdobDupliLogica::saiConta(int i)
{
    nomesContas[i].clear();
    const QString texto = contas[i].trimmed();
    if (texto.isEmpty())
        return;
    bool ok = false;
    const int c = texto.toInt(&ok);
    const QVariant nome =
        ok ? b_.escalar(QStringLiteral("SELECT Nome FROM Contas WHERE Filial = ? AND Cod_Reduz = ?"), {e_.documento.filial, c})
           : QVariant();
    if (nome.isNull())
        dialogos().mostra(QStringLiteral("Conta não cadastrada"));
    else
        nomesContas[i] = nome.toString();
}

// Call it after `plano` was reset, or the sellers are lost. A seller not chosen leaves the plan's
// field at its default.
void DesdobDupliLogica::vendedoresNoPlano()
{
    if (vendedor1)
        plano.vendedor1 = *vendedor1;
    if (vendedor2)
        plano.vendedor2 = *vendedor2;
}

// Refusals come before `plano` is touched, so a refused try leaves the former plan as it was.
// Audit rows added before a later refusal stay in auditoria_ and go out with the next plan.
bool DesdobDupliLogica::grava()
{
    namespace in = instalacoes;
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    foco.clear();
    // One filled account out of the three is enough; a field with only spaces counts as blank.
    if (!in::contasDesdobramentoDispensadas(fat) && contabil_ && !desativaObrigContas_ && contas[0].trimmed().isEmpty() &&
        contas[1].trimmed().isEmpty() && contas[2].trimmed().isEmpty()) {
        dialogos().mostra(QStringLiteral("Contas da contabilidade em branco"));
        return false;
    }
    // The bank is tested first, so with both blank the focus goes to the bank.
    if (bancoEmBranco(in::exigeBancoDesdobramento(fat), banco, foco) ||
        tipoDocumentoEmBranco(in::exigeTipoDocumentoDesdobramento(fat), tipoDocumento, foco))
        return false;

    DadosDesdobramento d;
    d.fatModNf = fat;
    d.valor = e_.valor;
    d.retencaoInss = e_.retencaoInss;
    d.comissao2 = e_.comissaoVendedor2;
    d.baseTransferencia = e_.transferenciaIcms;
    d.documento = e_.documento;
    if (const Vencimento* v = vencimento ? termo(*vencimento) : nullptr)
        d.vencimento = *v;
    d.vlrIcms = moeda(de(cab_, "VLR_ICMS"));
    d.vlrIpi = moeda(de(cab_, "VLR_IPI"));
    d.freteNo = moeda(de(cab_, "FRETE_NO"));
    d.vlrNota = moeda(de(cab_, "VLR_NOTA"));
    d.transfIcms = transfIcms;
    d.vlrEntrada = vlrEntrada;
    d.dtEntrada = dtEntrada;
    d.comissao1 = comissao;
    d.descVenc = desconto;
    d.diasDesc = diasDesconto;
    d.tipoDupl = de(filial_, "TIPO_DUPL").toString();
    d.ratearIpi = ratearIpi_;
    d.transfCliente = moeda(de(cliente_, "Transf_ICMS"));
    // Rows fall back on the branch's document type, and below on its cash-flow code, when none is
    // chosen. The header values further down take only a type that was chosen.
    d.tdocCod = tipoDocumento ? *tipoDocumento : de(filial_, "TDoc_Cod").toInt();
    d.codHisto = de(filial_, "Cod_Histo").toInt();
    d.codCCusto = de(filial_, "Cod_CCusto").toInt();
    d.reduzido = fluxo ? *fluxo : de(filial_, "Reduzido").toInt();
    if (banco)
        d.banco = *banco;
    if (vendedor1)
        d.vendedor1 = *vendedor1;
    if (vendedor2)
        d.vendedor2 = *vendedor2;
    d.observacao = observacao;
    if (e_.pedido && ctx.ModoFaturamento == QLatin1String("PED"))
        d.pedido = e_.pedido->numero;
    d.totalMaoDeObra = e_.totalMaoDeObra;
    const ResultadoDesdobramento r = calculaDesdobramento(d);

    auditoria_.push_back({QStringLiteral("E"), QStringLiteral("Gravação de duplicatas ") + resumo(r.valor) +
                                                   QStringLiteral("|Descr. Vencimento: ") + textoVencimento()});
    // With a maximum of 60, terms of 30 and 60 days pass and 90 refuses; 999 is left out of the
    // test. An empty MaxDiasPrz reads as 0 and refuses any positive term. The loop goes on after a
    // hit, so 30/90/120 shows the message twice.
    if (in::limitaPrazoAoCliente(fat)) {
        const int maximo = de(cliente_, "MaxDiasPrz").toInt();
        bool liberada = true;
        for (int n = 0; n < 9; ++n) {
            const int dias = d.vencimento.dias[n];
            if (dias != 999 && dias > maximo) {
                dialogos().informa(QStringLiteral("Vencimento maior que o prazo maximo"));
                liberada = false;
            }
        }
        if (!liberada)
            return false;
    }
    auditoria_.push_back({QStringLiteral("E"), QStringLiteral("Alt/Inc Duplicata  |Vencto ") + textoVencimento() +
                                                   QStringLiteral(" |Banco ") + textoLista(bancos, banco) +
                                                   QStringLiteral(" |Doc ") + textoLista(tiposDocumento, tipoDocumento) +
                                                   QStringLiteral(" |Obse ") + observacao + QStringLiteral("|Transf Icms: ") +
                                                   FloatToStr(transfIcms.paraDouble())});
    // Two instalments with one number would overwrite each other: nothing
    // is written and the screen stays open. Entries kept from a cancelled
    // manual split count too.
    QString repetida = r.repetida;
    // Only the first repeated number is reported, and one found within the computed rows goes
    // before a clash with the kept entries.
    for (const QVariantMap& p : pendente_.duplicatas)
        for (const QVariantMap& l : r.linhas)
            if (repetida.isEmpty() && p.value(QStringLiteral("DUPLICATA")) == l.value(QStringLiteral("DUPLICATA")))
                repetida = l.value(QStringLiteral("DUPLICATA")).toString();
    if (!repetida.isEmpty()) {
        dialogos().mostra(QStringLiteral("Registro ja existe - Duplicata ") + repetida + QStringLiteral("\nTabela : Duplicat"));
        return false;
    }
    // A copy, because the result is const and slip numbers may be added. A row for which no number
    // is returned keeps what the calculation gave it.
    std::vector<QVariantMap> linhas = r.linhas;
    // The bank's slip number of each row, asked before anything is written.
    if (in::pedeNossoNumero(fat))
        for (QVariantMap& l : linhas)
            if (const std::optional<QString> n = recebeNossoNumero(l.value(QStringLiteral("DUPLICATA")).toString()))
                l.insert(QStringLiteral("NUM_REGIST"), *n);

    // No refusal is possible from here on, so the plan can be replaced whole.
    plano = PlanoDesdobramento();
    plano.duplicatas = linhas;
    plano.chavesVencimento = true;
    plano.extensao = {{QStringLiteral("VlrDescontoVencto"), r.desconto.paraDouble()},
                      {QStringLiteral("VlrAcrescVencto"), r.acrescimo.paraDouble()}};
    // Bank, document type and term get a key only when chosen. A missing key is what lets
    // juntaPendente bring in the value kept from a manual split.
    QVariantMap& h = plano.cabecalho;
    h.insert(QStringLiteral("Prazo"), prazo);
    if (banco)
        h.insert(QStringLiteral("Cod_Banco"), *banco);
    if (tipoDocumento)
        h.insert(QStringLiteral("TDoc_Cod"), *tipoDocumento);
    if (vencimento)
        h.insert(QStringLiteral("Vct_codigo"), *vencimento);
    h.insert(QStringLiteral("Comis1_Dupli"), r.comissao1);
    h.insert(QStringLiteral("Vlr_EntrDupli"), vlrEntrada.paraDouble());
    h.insert(QStringLiteral("Dt_EntrDupli"), dtEntrada);
    h.insert(QStringLiteral("Transf_Icms"), transfIcms.paraDouble());
    h.insert(QStringLiteral("Desc_Venc"), desconto.paraDouble());
    h.insert(QStringLiteral("Dias_DescDupli"), diasDesconto);
    vendedoresNoPlano();
    totalAVista = r.aVista;
    totalAPrazo = r.aPrazo;
    // The term total goes first here, while fechaManual receives the cash total first. Both have
    // the same type, so the compiler would not notice a swap.
    plano.lote = loteContabil(r.aPrazo, r.aVista);
    plano.auditoria = auditoria_;
    // Runs after the header fields are filled, because it only adds the names still missing.
    juntaPendente();
    return true;
}

bool DesdobDupliLogica::cancela()
{
    if (instalacoes::desdobramentoObrigatorio(contexto().FatModNf))
        return false;
    planoCancelado();
    return true;
}

// Starts from an empty plan, so rows of an earlier "Gravar" do not survive. The audit text uses
// the amount received, as no split was computed. `cancelado` must be set after juntaPendente,
// since kept manual rows turn the cancelled split into one with something to write.
void DesdobDupliLogica::planoCancelado()
{
    plano = PlanoDesdobramento();
    auditoria_.push_back({QStringLiteral("E"), QStringLiteral("Gravação de duplicatas - USUARIO CANCELOU GRAVAÇÃO - ") +
                                                   resumo(e_.valor).replace(QStringLiteral("NF: "), QStringLiteral("NF : "))});
    plano.auditoria = auditoria_;
    vendedoresNoPlano();
    juntaPendente();
    // Nothing to write in their place: the old receivables stay.
    plano.cancelado = plano.duplicatas.empty();
}

// The plan's own header values win: with bank 8 in the plan and 5 kept, 8 stays; without a bank in
// the plan, 5 goes in. Names are compared by exact spelling. pendente_ is not emptied, so call
// this once for each new plan or the rows are doubled.
void DesdobDupliLogica::juntaPendente()
{
    plano.duplicatas.insert(plano.duplicatas.end(), pendente_.duplicatas.begin(), pendente_.duplicatas.end());
    if (!pendente_.duplicatas.empty())
        plano.chavesVencimento = true;
    for (auto it = pendente_.cabecalho.cbegin(); it != pendente_.cabecalho.cend(); ++it)
        if (!plano.cabecalho.contains(it.key()))
            plano.cabecalho.insert(it.key(), it.value());
}

std::optional<LoteContabilPlano> DesdobDupliLogica::loteContabil(Moeda aPrazo, Moeda aVista) const
{
    if (instalacoes::semLoteContabilDesdobramento(contexto().FatModNf) || !contabil_)
        return std::nullopt;
    EntradaLoteContabil l;
    bool alguma = false;
    // A blank or non-numeric account is passed on as 0. One field with text is enough for a lot to
    // be made.
    for (int i = 0; i < 3; ++i) {
        const QString t = contas[i].trimmed();
        alguma = alguma || !t.isEmpty();
        l.contas[i] = t.toInt();
    }
    if (!alguma)
        return std::nullopt;
    l.filial = e_.documento.filial;
    l.cliente = de(cab_, "Cod_Clifor").toInt();
    l.numNota = de(cab_, "Num_Nota").toInt();
    l.tipoNota = de(cab_, "Tipo_Nota").toInt();
    l.entrada = de(cab_, "DT_ENTRADA").toDate();
    l.hoje = hoje;
    l.negocio = negocio;
    return loteContabilNota(l, e_.totalMaoDeObra, aPrazo, aVista);
}

// Only the text is cleared; the code in `vencimento` stays chosen.
void DesdobDupliLogica::abreManual()
{
    auditoria_.push_back({QStringLiteral("E"), QStringLiteral("Gravação de duplicatas - USUARIO ESCOLHEU OPÇÃO MANUAL - ") +
                                                   resumo(e_.valor).replace(QStringLiteral("NF: "), QStringLiteral("NF : "))});
    prazo.clear();
}

// The rows are stored in pendente_ before `feito` is looked at, so a later grava or cancela still
// finds those of an unfinished split. They reach `plano` through juntaPendente alone; adding them
// directly too would double them. Header values of a later manual split replace those of an
// earlier one.
bool DesdobDupliLogica::fechaManual(bool feito, const PlanoDesdobramento& manual, Moeda aVista, Moeda aPrazo)
{
    pendente_.duplicatas.insert(pendente_.duplicatas.end(), manual.duplicatas.begin(), manual.duplicatas.end());
    for (auto it = manual.cabecalho.cbegin(); it != manual.cabecalho.cend(); ++it)
        pendente_.cabecalho.insert(it.key(), it.value());
    auditoria_.insert(auditoria_.end(), manual.auditoria.begin(), manual.auditoria.end());
    if (!feito)
        return false;
    // Must precede the lot, which receives labour as an amount of its own. The totals kept at the
    // end are therefore also without labour.
    tiraMaoDeObra(aVista, aPrazo, e_.totalMaoDeObra);
    plano = PlanoDesdobramento();
    plano.chavesVencimento = true;
    vendedoresNoPlano();
    plano.lote = loteContabil(aPrazo, aVista);
    plano.auditoria = auditoria_;
    juntaPendente();
    totalAVista = aVista;
    totalAPrazo = aPrazo;
    return true;
}

bool DesdobDupliLogica::abrePorDia()
{
    namespace in = instalacoes;
    foco.clear();
    const int fat = contexto().FatModNf;
    // Installation 90 needs both before the split by days.
    const bool exige = in::exigeTipoDocumentoDesdobramento(fat);
    // The document-type rule decides for the bank too, whereas grava asks a separate rule for
    // each.
    if (bancoEmBranco(exige, banco, foco) || tipoDocumentoEmBranco(exige, tipoDocumento, foco))
        return false;
    prazo.clear();
    return true;
}

// Only the kept rows are dropped; header values in pendente_ and the audit rows gathered so far
// remain for a later plan.
void DesdobDupliLogica::cancelaPorDia()
{
    pendente_.duplicatas.clear();
    prazo.clear();
}

// The screen's earlier audit rows go in front, so the trail reads in the order things happened.
// Kept manual entries are not joined here; the split can read them through duplicatasPendentes().
// `prazo` becomes empty when the plan's header has no "Prazo".
void DesdobDupliLogica::fechaPorDia(const PlanoDesdobramento& dias)
{
    plano = dias;
    plano.auditoria.insert(plano.auditoria.begin(), auditoria_.begin(), auditoria_.end());
    prazo = plano.cabecalho.value(QStringLiteral("Prazo")).toString();
}

} // namespace krav
