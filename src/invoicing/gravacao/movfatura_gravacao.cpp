// "Gravar" of the invoice screen: prepare, write in one transaction, then
// print and end (see gravacao_nota.h for the phases).
#include "invoicing/tela/movfatura_logica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/arredondamento.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/instalacoes_gravacao.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/itens/preco_comissao.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "products/saldo_estoque.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "services/tabelas_servicos.h"
#include "products/tabelas_estoque.h"

#include <atomic>
#include <optional>
#include <set>
#include <tuple>

namespace krav {

namespace {

// Looks the parameter up for the current branch. Without a company database the && stops before
// the lookup and the answer is false, so every step switched on by such a parameter stays off.
bool parametroGravacao(const char* nome)
{
    return temBancoEmpresa() &&
           LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

// Each save gets its own lock owner number. The counter is shared by the whole process and
// incremented atomically, so two saves started at once cannot get the same number; the first call
// returns 0xA0000001.
quint64 novoDono()
{
    static std::atomic<quint64> dono{0xA0000000ULL};
    return ++dono;
}

/// A text bound against a key field: '' for an empty one, never NULL.
QString naChave(const QString& s) { return s.isEmpty() ? QStringLiteral("") : s; }

// Values of Nat_Oper for which retencaoServico computes the withholding and finalizaCabecalho
// writes the ISSQN fields. Only 6124 and 6933 of them also get IcmsMaoDeObra.
const QList<int> kNaturezasServico = {5124, 6124, 5933, 6933};

} // namespace

// One object serves one save: executa runs once and every early return ends in the destructor,
// which cleans up. It holds references to the screen logic and its cursors, so these must outlive
// it. The flags set while preparing (principal_, servico_) choose the branches taken while writing
// and printing.
class GravacaoNota {
public:
    // Members are initialised in the order they are declared, not in the order listed here. b_ is
    // taken from notas_, so notas_ has to stay declared above b_.
    explicit GravacaoNota(MovFaturaLogica& l)
        : l_(l), dm_(l.dm_), notas_(l.dm_.TNotas), notas3_(l.dm_.TNotas_3), b_(notas_.banco()), dono_(novoDono())
    {
    }
    // Runs on each way out of executa, so the early returns there need no cleanup of their own.
    // The preparation belongs to the screen logic and outlives this object; its pointer to itens_
    // would dangle if it were not cleared here.
    ~GravacaoNota()
    {
        // An exception leaving a destructor ends the program, so a failed cancel or release is
        // swallowed.
        try {
            // Only a save that did not reach its commit drops the pending edit of the extension
            // row. The header cursor is left alone, so what the user typed stays on the screen for
            // another try.
            if (!terminou_ && notas3_.emEdicao())
                notas3_.Cancel();
            // The steps' preparation (the NSU row's lock) ends with the save.
            l_.preparoGravacao().itens = nullptr;
            l_.preparoGravacao().donoTravas = 0;
            l_.preparoGravacao().travasContrapartida.clear();
            l_.preparoGravacao().despesas = PreparoDespesas();
            l_.preparoGravacao().creCob.reset();
            // All the releases in one statement (each is a row on SQLite).
            b_.liberaTudo(dono_);
        } catch (...) {
        }
    }
    void executa();

private:
    Field& n(const char* nome) { return notas_.FieldByName(QString::fromLatin1(nome)); }
    Field& n3(const char* nome) { return notas3_.FieldByName(QString::fromLatin1(nome)); }
    // A step without a prepare function counts as accepted. False means the save must stop, and
    // the callers return at once.
    bool prepara(const EtapaGravacao& e) { return !e.prepara || e.prepara(l_); }
    /// The branch keeps receivables (`FATURCFG.CreCob` "S"), read once per save.
    bool geraDuplicatas() { return creCobDaGravacao(l_) == QLatin1String("S"); }
    // Runs inside the transaction. An exception thrown by a step passes through escreve to the
    // catch in executa, which gives up the whole save.
    void grava(const EtapaGravacao& e, Transacao& tr)
    {
        if (e.grava)
            e.grava(l_, tr);
    }
    // Runs once the document is committed, so a step here can no longer stop or undo the save.
    void depois(const EtapaGravacao& e)
    {
        if (e.depois)
            e.depois(l_);
    }
    // Reports a finished stage to an optional listener. The names come in the order auditoria,
    // itens, saldos, cabecalho, confirmada; saldos is reported on the main route only.
    static void marco(const char* nome)
    {
        if (servicosGravacaoNota().marco)
            servicosGravacaoNota().marco(nome);
    }

    QString textoAuditoria();
    bool trava(const QList<std::pair<QString, QString>>& registros);
    bool travaDocumento();
    bool recalcula();
    bool retencaoServico();
    /// A sale that made no receivables is reported (the save goes on).
    void avisoDuplicatas();
    void escreve(Transacao& tr, const QString& auditoria);
    void finalizaCabecalho();
    void restauraCabecalho(const QVariantList& antes);
    void imprime();
    void fichasEmergencia();
    void encerra();

    MovFaturaLogica& l_;
    TDMMovPed& dm_;
    Table& notas_;
    Table& notas3_;
    Banco& b_;
    // All locks of the save are taken under this one number, which is what lets liberaTudo free
    // them in a single call.
    const quint64 dono_;
    // Copied from the header once in executa. Later code uses this copy, so it still names the
    // document after the cursor has moved.
    ChaveDocumento chave_;
    std::vector<ItemNotaGravacao> itens_;
    // Decided in recalcula and read again by escreve and executa. The three must agree, because a
    // step is written only on the route on which it was prepared.
    bool principal_ = false;
    bool servico_ = false;
    bool comissoes_ = false;
    // Set inside the transaction by finalizaCabecalho, but shown only after the commit.
    bool avisaAliquota_ = false;
    // Becomes true only after the commit has succeeded; the destructor reads it to tell a finished
    // save from an abandoned one.
    bool terminou_ = false;
    // Added up by the item walk in recalcula and compared with the header's fields in imprime.
    Moeda totalControle_;
    QString nomeCliente_, cidadeCliente_;
};

void MovFaturaLogica::CabecalhoBotaoGravarClick()
{
    // A second call during a save returns before another GravacaoNota is built. Two of them would
    // overwrite each other's data in the one preparation object held by the screen logic.
    if (GravacaoEmAndamento)
        return;
    GravacaoEmAndamento = true;
    // Cleared however the save ends, so a second "Gravar" from the keyboard
    // after a stopped save runs again.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{GravacaoEmAndamento};
    GravacaoNota(*this).executa();
}

void GravacaoNota::executa()
{
    const Contexto& ctx = contexto();
    EtapasGravacaoNota& et = etapasGravacaoNota();
    registraTabelasGravacaoNota();
    // The header must be in edit state from here on, since escreve ends by posting it. If it is
    // not, TravaRegistro has to succeed first; a refusal ends the save with nothing changed.
    if (!notas_.Active() || (!notas_.emEdicao() && !TravaRegistro(notas_)))
        return;

    // ---- prepare: nothing is written until every question is answered ----
    l_.preparoGravacao().tela = &l_.tela_;
    if (!prepara(et.Verificacoes))
        return;
    l_.SaidaPermitida = true;
    chave_ = {ctx.FilialAtual, int(n("Num_Nota").AsInteger()), int(n("Tipo_Nota").AsInteger()),
              int(n("Cod_Clifor").AsInteger()), n("DT_ENTRADA").AsDate()};
    // The document's own branch replaces the current one, so the client query and the item keys
    // follow the document even when the two branches differ.
    chave_.filial = int(n("Filial").AsInteger());
    QString regiao;
    {
        for (const char* t : {"Clifor", "Estado"})
            b_.garanteTabela(QString::fromLatin1(t));
        // The LEFT JOIN keeps a client whose state has no row in Estado: the name and city still
        // arrive and the region is empty. With no client row, all three stay empty.
        QSqlQuery q = b_.executaPreparada(QStringLiteral("SELECT c.NOME, c.CIDADE, e.REGIAOFISC, c.Cod_Regiao FROM Clifor c "
                                                        "LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
                                                        "WHERE c.Filial = ? AND c.Cod_Clifor = ?"),
                                         {chave_.filial, chave_.codClifor});
        if (q.next()) {
            nomeCliente_ = q.value(0).toString();
            cidadeCliente_ = q.value(1).toString();
            regiao = q.value(2).toString();
            // The client's own region wins over the state's here: with REGIAOFISC "2" and
            // Cod_Regiao 9 the items are read with region "9".
            if (ctx.FatModNf == instalacoes::RegiaoDoCliente && q.value(3).toInt() == 9)
                regiao = QStringLiteral("9");
        }
    }
    // Must come after the client query, because the text contains nomeCliente_.
    const QString auditoria = textoAuditoria();
    if (!prepara(et.EnderecoEntrega))
        return;
    // This compares text, character by character, not numbers. "1102" sorts before "500" and gives
    // "1"; "5102" sorts after it and gives "0", although 5102 and 1102 are both greater than 500.
    l_.SistemaDuplicata = n("Nat_Oper").AsString() < QLatin1String("500") ? QStringLiteral("1") : QStringLiteral("0");
    itens_ = leItensNota(b_, chave_, regiao);
    if (l_.preparoGravacao().verificado && ctx.ModoFaturamento == QLatin1String("FAT"))
        for (ItemNotaGravacao& i : itens_)
            i.parametro = l_.preparoGravacao().verificacao.paramHist;
    // Comes after the items are read, because their numbers, products and formulas make up the
    // keys to lock.
    if (!travaDocumento())
        return;
    // The steps work on this object's own vector through the pointer, so what the recalculation
    // changes in the items is what they see. The destructor takes the pointer back.
    l_.preparoGravacao().itens = &itens_;
    l_.preparoGravacao().documento = chave_;
    l_.preparoGravacao().donoTravas = dono_;
    // The last place where the save can be declined. A false return leaves the tables of the
    // document unwritten, and the destructor frees the locks.
    if (!recalcula())
        return;

    // Tables the chain writes exist before it: two stations would otherwise
    // create the same one in their transactions at once.
    defineTabelasServicos();
    registraTabelasEstoque();
    for (const QString& t : {TabelaLogSistema(QDate::currentDate()), QStringLiteral("LogSys_Tipos"), QStringLiteral("Sldpr"),
                             QStringLiteral("Precocli")}) {
        // The log table's name depends on the date, so its layout is taken from the model table
        // before it is created. LogSys_Tipos shares the prefix but not that layout, hence the
        // exclusion by name.
        if (t.startsWith(QLatin1String("LogSys_")) && t != QLatin1String("LogSys_Tipos"))
            Catalogo::global().defineComo(t, TabelaModeloLogSys);
        b_.garanteTabela(t);
    }

    // ---- write: one transaction, no question --------------------------------
    QVariantList antes;
    // A snapshot by field position for restauraCabecalho. Calculated fields get an empty
    // placeholder, not a gap, so that index i means the same field in both places.
    for (int i = 0; i < notas_.FieldCount(); ++i)
        antes << (notas_.Fields(i).Calculated() ? QVariant() : notas_.Fields(i).Value());
    try {
        // Declared inside the try block so that it is destroyed before the catch body runs: the
        // transaction is over by the time restauraCabecalho touches the cursors.
        Transacao tr(b_);
        escreve(tr, auditoria);
        // The locks go free with the commit (no commit of their own), so no
        // station takes an item before the save is visible.
        dialeto::liberaComACadeia(b_, dono_);
        tr.confirma();
    } catch (const std::exception& e) {
        // Done before the message opens, so the screen behind it already shows the values as they
        // were before the write.
        restauraCabecalho(antes);
        dialogos().erro(QStringLiteral("A nota fiscal não foi gravada; nada foi alterado.\r") + QString::fromUtf8(e.what()));
        return;
    }
    // Comes before the notices and the print, so that an open dialog does not keep other stations
    // waiting for this save's locks.
    b_.liberaTudo(dono_);
    terminou_ = true;
    marco("confirmada");
    // The items were written through gravaItensNota, not through this cursor, so an open item list
    // has to be read again.
    if (dm_.TNotai.Active())
        dm_.TNotai.Refresh();

    // ---- after ---------------------------------------------------------------
    if (!l_.preparoGravacao().falhaCarimbos.isEmpty())
        dialogos().avisa(QStringLiteral("Os carimbos da nota fiscal não foram gravados.\r") +
                         l_.preparoGravacao().falhaCarimbos);
    if (avisaAliquota_)
        dialogos().avisa(QString::fromUtf16(AvisoAliquotaZerada));
    const bool duplicatas = geraDuplicatas();
    if (principal_) {
        depois(et.DespesasEImpostos);
        // In "CUP" mode nothing is printed here, but the steps that follow still run.
        if (ctx.ModoFaturamento != QLatin1String("CUP"))
            imprime();
        depois(et.FechamentoCupom);
        depois(et.CupomRemoto);
        depois(et.SituacaoPedidos);
        depois(et.NotaMaoDeObra);
    } else if (duplicatas && chave_.tipoNota != 3) {
        // The split was shown while preparing (ExclusaoDuplicatas) and its
        // plan written with the document; the print follows unasked.
        if (servicosGravacaoNota().ImprimeNotaFiscal)
            servicosGravacaoNota().ImprimeNotaFiscal();
    }
    encerra();
}

// Uses DisplayText, so numbers and values appear formatted as on the screen. Any mode other than
// "A" is worded as an inclusion, though escreve logs only the modes "I" and "A".
QString GravacaoNota::textoAuditoria()
{
    const QString modo = l_.ModoEdicaoNota == QLatin1String("A") ? QStringLiteral("Alteração") : QStringLiteral("Inclusão");
    // The values as the screen shows them, before the totals are recomputed.
    return modo + QStringLiteral(" de nota fiscal  |Num ") + n("Num_Nota").DisplayText() + QStringLiteral(" |Tipo ") +
           n("Tipo_Nota").DisplayText() + QStringLiteral(" |Clifor ") + n("Cod_Clifor").DisplayText() + QStringLiteral(" |") +
           nomeCliente_ + QStringLiteral(" |Cfop ") + n("Nat_Oper").DisplayText() + QStringLiteral("|Valor: ") +
           n("VLR_NOTA").DisplayText() + QStringLiteral("|Vlr Icms: ") + n("VLR_ICMS").DisplayText() +
           QStringLiteral("|Vlr Ipi: ") + n("VLR_IPI").DisplayText() + QStringLiteral(" |Chave Acesso ") +
           n("ChaveAcesso").DisplayText();
}

// Tries the whole list until nothing is refused or the user gives up. False means given up; the
// locks already taken stay with dono_ until the destructor frees them.
bool GravacaoNota::trava(const QList<std::pair<QString, QString>>& registros)
{
    for (;;) {
        // Taken together in one statement; where locks are rows (SQLite)
        // they and the header extension's share one commit, elsewhere they
        // need none. A refusal keeps what was taken and asks outside any
        // transaction.
        bool recusada = false;
        {
            // Stays empty on engines whose locks are not rows, and then no transaction is opened
            // at all.
            std::optional<Transacao> tr;
            if (dialeto::travasSaoLinhas(b_))
                tr.emplace(b_);
            recusada = !b_.travaRegistros(registros, dono_).isEmpty();
            // The header extension's cursor takes its own lock with them.
            if (!recusada && !notas3_.emEdicao() && !notas3_.Eof()) {
                // A row of the extension held by someone else shows up as an exception from Edit.
                // Turning it into a refusal gives it the same retry question as the other locks.
                try {
                    notas3_.Edit();
                } catch (const std::exception&) {
                    recusada = true;
                }
            }
            // Also commits after a refusal. This keeps the locks already won and closes the
            // transaction before the question waits for the user.
            if (tr)
                tr->confirma();
        }
        if (!recusada)
            return true;
        if (!PerguntaRegistroBloqueado())
            return false;
    }
}

// Collects every record the write will touch, then asks for all of them at once. Keys are the
// parts joined by a bar: branch 1 and client 250 give "1|250".
bool GravacaoNota::travaDocumento()
{
    QList<std::pair<QString, QString>> registros;
    for (const ItemNotaGravacao& i : itens_)
        registros.append({QStringLiteral("Notai"), chave_.textoItem(i.numItem)});
    registros.append({QStringLiteral("Clifor"), QStringLiteral("%1|%2").arg(chave_.filial).arg(chave_.codClifor)});
    if (contexto().FatModNf == instalacoes::UltimoPrecoAoCliente) {
        for (const ItemNotaGravacao& i : itens_) {
            // The same limit as in escreve, so that each price row written there is locked here.
            // Change both together. Branch 1, client 250, product 77 and formula A give
            // "1|250|77|A".
            if (i.natOper >= 5000)
                registros.append({QStringLiteral("Precocli"), QStringLiteral("%1|%2|%3|%4")
                                                                  .arg(contexto().FilialAtual)
                                                                  .arg(chave_.codClifor)
                                                                  .arg(i.codReduz)
                                                                  .arg(i.formula)});
        }
    }
    // A transfer's counterpart items go in the same statement: its chain
    // deletes and writes them inside the save's transaction.
    PreparoGravacaoNota& pg = l_.preparoGravacao();
    pg.travasContrapartida = travasContrapartida(b_, chave_, itens_, pg.verificacao.paramHist);
    registros += pg.travasContrapartida;
    // trava looks at the edit state and the end-of-file state of this cursor, so it has to be open
    // first.
    if (!notas3_.Active())
        notas3_.Open();
    return trava(registros);
}

// Asks the remaining questions and computes the totals in memory, for escreve to store later. The
// order matters: the item walk fills the totals that the withholding, the commissions and the
// later steps read. False stops the save.
bool GravacaoNota::recalcula()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    EtapasGravacaoNota& et = etapasGravacaoNota();
    const Moeda desconto = leMoeda(n("VLR_DESCON"));
    // The discount is spread over the items only in "FAT" mode and only when it is not zero.
    // itens_ was read afresh for this save, so the spreading starts from the stored values.
    if (ctx.ModoFaturamento == QLatin1String("FAT") && desconto != Moeda() && !rateiaDescontoNota(itens_, desconto)) {
        // Stopped before anything was written, so a retried save never
        // takes the discount twice.
        dialogos().avisa(QString::fromUtf16(DescontoMaiorQueItem));
        return false;
    }
    l_.OperacaoLiberada = true;
    // A shared object, not a local copy: finalizaCabecalho reads the same one. It is emptied here
    // so that nothing of the previous document is carried into this one.
    TotaisNota& t = totaisNota();
    t = TotaisNota();
    l_.TotalMaoDeObra = l_.ValorRetencaoMP135 = l_.IcmsMaoDeObra = Moeda();
    l_.TipoNotaOrigem = chave_.tipoNota;
    if (instalacoes::contem(instalacoes::TransportadoraAntes, fat) && chave_.tipoNota == 4 && !prepara(et.Transporte))
        return false;
    if (parametroGravacao("MostraTelaTransportadoraFaturamento") && !prepara(et.Transporte))
        return false;

    // Type 1 takes the main route everywhere. Type 3 does so in installation 13, which is on the
    // list, but in installation 14 only if the parameter is on. Type 4 never does.
    principal_ = instalacoes::rotaPrincipal(chave_.tipoNota, fat, parametroGravacao("ExibeMaoDeObraNfTipo3"));
    // Off the main route the items are not walked. A type 3 document, or a branch without
    // receivables, passes with no further question; otherwise the exclusion and the transport must
    // both be accepted.
    if (!principal_)
        return !(geraDuplicatas() && chave_.tipoNota != 3) || (prepara(et.ExclusaoDuplicatas) && prepara(et.Transporte));

    ParametrosCaminhada p;
    p.fatModNf = fat;
    p.frete = leMoeda(n("FRETE_NO"));
    p.seguro = leMoeda(n("Vlr_Seguro"));
    p.bonificacao = n("PERC_BONIF").AsFloat() != 0;
    comissoes_ = p.comissoes = parametroGravacao("CalcComissoesPorItemFat") || comissaoPorItem(fat);
    b_.garanteTabela(QStringLiteral("Natuoper"));
    // The complement is bound as '' when empty, because a comparison with NULL matches no row. If
    // no row is found the text is empty and the operation counts as not taxed.
    const QString icms = b_.escalar(QStringLiteral("SELECT ICMS FROM Natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = ?"),
                                    {n("Nat_Oper").AsInteger(), naChave(n("COMPLNATOP").AsString())})
                             .toString();
    p.icmsNaturezaTributa = icms == QLatin1String("T") || icms == QLatin1String("S");
    // The walk may ask for the password in the middle of its work, so it gets a callback.
    // Capturing this is fine because p does not outlive this method.
    p.senhaComissao = [this] { return l_.autorizaSenha(16); };
    if (!percorreItensMercadoria(itens_, p, t, totalControle_))
        return false;
    // Needs the ICMS base that the item walk has just added up.
    if (!retencaoServico())
        return false;
    if (comissoes_)
        percentuaisComissao(t);
    // Same order as in escreve. The first refusal ends the save, and the later steps are not
    // asked.
    for (const EtapaGravacao* e : {&et.DespesasEImpostos, &et.MaoDeObra, &et.Duplicatas})
        if (!prepara(*e))
            return false;
    if (geraDuplicatas() && ctx.ModoFaturamento != QLatin1String("CUP") && fat != instalacoes::SemImpressao &&
        !prepara(et.Transporte))
        return false;
    // Has to follow the Duplicatas step, whose result (duplicatasGeradas and the value) it
    // reports.
    avisoDuplicatas();
    for (const EtapaGravacao* e : {&et.FechamentoCupom, &et.CupomRemoto, &et.SituacaoPedidos, &et.NotaMaoDeObra})
        if (!prepara(*e))
            return false;
    return true;
}

void GravacaoNota::avisoDuplicatas()
{
    const PreparoGravacaoNota& p = l_.preparoGravacao();
    // Silent when receivables were made, for type 3, and for every Est_Hist other than 51.
    if (p.duplicatasGeradas || chave_.tipoNota == 3 || n("Est_Hist").AsInteger() != 51)
        return;
    // A branch that keeps no receivables is told too: its flag is the
    // first field of the warning.
    const QString creCob = creCobDaGravacao(l_);
    dialogos().avisa(QStringLiteral("Erro nas duplicatas : ") + QStringLiteral(" *") + creCob + QLatin1Char('_') +
                     QString::number(chave_.tipoNota) + QLatin1Char('_') + n("Nat_Oper").AsString() + QLatin1Char('-') +
                     n("COMPLNATOP").AsString() + QLatin1Char('_') + l_.ModoEdicaoNota + QLatin1Char('_') +
                     (l_.RegravaDuplicatas ? QStringLiteral("S_") : QStringLiteral("N_")) +
                     Format(QStringLiteral("%12.2n"), {p.valorDuplicatas}));
}

// Never refuses the save: both returns are true, and the results are left in l_ and servico_. The
// question asked here changes only the amount withheld.
bool GravacaoNota::retencaoServico()
{
    const int natureza = int(n("Nat_Oper").AsInteger());
    servico_ = kNaturezasServico.contains(natureza);
    if (!servico_)
        return true;
    const TotaisNota& t = totaisNota();
    const Moeda base = t.baseIcmsTotal();
    QSqlQuery q = b_.executa(QStringLiteral("SELECT e.ICMS_SAI, c.Simples FROM Clifor c LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
                                            "WHERE c.Filial = ? AND c.Cod_Clifor = ?"),
                             {chave_.filial, chave_.codClifor});
    Moeda icmsSaida;
    bool simples = false;
    if (q.next()) {
        icmsSaida = Moeda::deDouble(q.value(0).toDouble());
        simples = q.value(1).toBool();
    }
    // A base of 1000.00 and a state rate of 12 give 120.00. A client without a state row has rate
    // zero, and so the amount is zero.
    if (natureza == 6124 || natureza == 6933)
        l_.IcmsMaoDeObra = ArredondaAbnt(2, base * icmsSaida / 100);
    l_.ValorRetencaoMP135 = Moeda();
    // A document without an extension row yet has no percentage, so nothing is withheld.
    const Moeda perc = notas3_.Eof() ? Moeda() : leMoeda(n3("PercMP135"));
    if (perc != Moeda()) {
        Moeda r = ArredondaAbnt(2, base * perc / 100);
        // A negative result, or a client flagged Simples, withholds nothing and is not asked
        // about.
        if (r < Moeda() || simples)
            r = Moeda();
        // Below a base of 5000 the user may waive the amount. With base 4000.00 and 5 % the amount
        // is 200.00: Yes makes it zero, any other answer keeps it. A base of exactly 5000 is not
        // asked about.
        if (base < Moeda::deInteiro(5000) && r > Moeda() &&
            dialogos().confirma(QString::fromUtf16(PerguntaMP135)) == Botao::Sim)
            r = Moeda();
        l_.ValorRetencaoMP135 = r;
    }
    return true;
}

// Runs wholly inside the caller's transaction and leaves by exception on failure. The header is
// posted last, because the steps and finalizaCabecalho still set its fields.
void GravacaoNota::escreve(Transacao& tr, const QString& auditoria)
{
    const Contexto& ctx = contexto();
    EtapasGravacaoNota& et = etapasGravacaoNota();
    // An altered document is logged with the letter "E", not with its mode "A". Any other mode
    // writes no log entry.
    if (l_.ModoEdicaoNota == QLatin1String("I") || l_.ModoEdicaoNota == QLatin1String("A"))
        GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), l_.ModoEdicaoNota == QLatin1String("I") ? QStringLiteral("I") : QStringLiteral("E"),
                        ctx.UsuarioAtual, QString(), auditoria);
    marco("auditoria");

    if (ctx.FatModNf == instalacoes::UltimoPrecoAoCliente) {
        b_.garanteTabela(QStringLiteral("Precocli"));
        for (const ItemNotaGravacao& i : itens_) {
            // An item with operation 1102 leaves the client's price alone; one with 5102 writes
            // it.
            if (i.natOper < 5000)
                continue;
            // A key field holds '' for the plain price, never NULL.
            const QVariantList chave{ctx.FilialAtual, chave_.codClifor, i.codReduz,
                                     naChave(i.formula)};
            const QVariantList valores{i.precoUnit.paraDouble(), b_.paraMotor(i.dtEntrada, TipoCampo::Date)};
            // Updates first and inserts only if no row was hit. The order of the two lists is tied
            // to the placeholders: values then key for the UPDATE, key then values for the INSERT.
            if (b_.executaPreparada(QStringLiteral("UPDATE Precocli SET PRECO = ?, Data_Dolar = ? WHERE Filial = ? AND "
                                                   "Cod_Clifor = ? AND Cod_Reduz = ? AND Formula = ?"),
                                    valores + chave)
                    .numRowsAffected() == 0)
                b_.executaPreparada(QStringLiteral("INSERT INTO Precocli (Filial, Cod_Clifor, Cod_Reduz, Formula, PRECO, "
                                                   "Data_Dolar) VALUES (?, ?, ?, ?, ?, ?)"),
                                    chave + valores);
        }
    }
    grava(et.Verificacoes, tr);
    // The order's delivery address lines.
    grava(et.EnderecoEntrega, tr);
    gravaItensNota(b_, chave_, itens_);
    marco("itens");

    if (principal_) {
        for (const EtapaGravacao* e : {&et.DespesasEImpostos, &et.MaoDeObra, &et.Duplicatas, &et.FechamentoCupom})
            grava(*e, tr);
        // When balances are deferred they are left untouched here, yet the stage is still reported
        // below.
        if (!SaldoAdiadoDuranteMovimento()) {
            // Once per balance row, all of them in one pass.
            std::vector<ChaveSaldo> chaves;
            for (const ItemNotaGravacao& i : itens_)
                chaves.push_back({i.anoMes, i.codReduz, i.tamanho, i.codDeposi});
            for (const SaldoMes& s : AtualizaSaldosEstoque(tr, chaves))
                avisaSaldoNegativo(s);
        }
        marco("saldos");
        // Follows the steps above because they may still add to the totals, and precedes the posts
        // below because it only sets fields.
        finalizaCabecalho();
        // The step is prepared for every main-route save but written here only with numbering type
        // 6.
        if (numeracaoNota().TipoNumeracaoNota == 6)
            grava(et.CupomRemoto, tr);
        grava(et.SituacaoPedidos, tr);
    } else if (geraDuplicatas() && chave_.tipoNota != 3) {
        grava(et.ExclusaoDuplicatas, tr);
    }
    // ---- transport step: a road transport document's companion row ----
    grava(et.Transporte, tr);

    // Covers the documents that did not pass through finalizaCabecalho. On the main route a
    // missing row was already appended there and is in edit state, so this is skipped.
    if (notas3_.Eof() && !notas3_.emEdicao()) {
        notas3_.Append();
        for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
            n3(k).SetValue(n(k).Value());
    }
    if (notas3_.emEdicao())
        notas3_.Post();
    notas_.Post();
    marco("cabecalho");
}

// Called on the main route only. It fills the fields of the header and its extension but posts
// neither; escreve does that afterwards.
void GravacaoNota::finalizaCabecalho()
{
    const TotaisNota& t = totaisNota();
    // At end of file and not in edit state means that the document has no extension row. The new
    // one takes its five key fields from the header.
    if (notas3_.Eof() && !notas3_.emEdicao()) {
        notas3_.Append();
        for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
            n3(k).SetValue(n(k).Value());
    }
    if (servico_) {
        if (!notas3_.emEdicao())
            notas3_.Edit();
        gravaMoeda(n3("VlrBaseISSQNRetido"), t.BaseIssqnRetidoNota);
        gravaMoeda(n3("VlrISSQNRetido"), t.ValorIssqnRetidoNota);
        gravaMoeda(n("Vlr_MP135"), l_.ValorRetencaoMP135);
    }
    // Every document gets its totals, an import too (its own value and
    // customs expenses): only the repeated write at the header's post was
    // left out for imports, and here there is one write.
    avisaAliquota_ = GravaTotaisNota(notas_, notas3_, t, l_.hoje());
    // Only a new document counts as the client's latest purchase; altering one leaves these fields
    // alone. VLR_NOTA already holds the new total, because GravaTotaisNota ran just before.
    if (l_.ModoEdicaoNota == QLatin1String("I") && t.ParametroEstoqueUltimoItem > 50) {
        const QVariant data = b_.paraMotor(n("DT_EMISSAO").AsDate(), TipoCampo::Date);
        const double valor = leMoeda(n("VLR_NOTA")).paraDouble();
        // With MAIOR_COM at 800, a document of 1000 replaces both the maximum and its date; one of
        // 500 or exactly 800 changes neither. A NULL maximum counts as 0. DTMAIORCOM must stay
        // before MAIOR_COM: MySQL applies assignments from left to right, and the date's test
        // would otherwise see the new maximum.
        b_.executaPreparada(QStringLiteral("UPDATE Clifor SET DATA_ULTC = ?, VALOR_ULTC = ?, "
                                           "DTMAIORCOM = CASE WHEN COALESCE(MAIOR_COM, 0) < ? THEN ? ELSE DTMAIORCOM END, "
                                           "MAIOR_COM = CASE WHEN COALESCE(MAIOR_COM, 0) < ? THEN ? ELSE MAIOR_COM END "
                                           "WHERE Filial = ? AND Cod_Clifor = ?"),
                            {data, valor, valor, data, valor, valor, chave_.filial, chave_.codClifor});
    }
    l_.ChaveUltimaNotaGravada = {{chave_.filial, chave_.numNota, chave_.tipoNota, chave_.codClifor, chave_.dtEntrada},
                                 int(n("Nat_Oper").AsInteger()),
                                 n("COMPLNATOP").AsString(),
                                 int(n("Cod_Vend1").AsInteger()),
                                 int(n("Cod_Vend2").AsInteger())};
}

// Puts the header back as it was before the write and leaves it in edit state, so the user can
// correct it and save again.
void GravacaoNota::restauraCabecalho(const QVariantList& antes)
{
    try {
        // The failed save's pending extension row is dropped, then the cursor is read again. A
        // retry locks it anew through trava.
        if (notas3_.emEdicao())
            notas3_.Cancel();
        if (notas3_.Active())
            notas3_.Refresh();
        // If the failure came after the header's post, the cursor has already left edit state and
        // must enter it again before a field can be set.
        if (!notas_.emEdicao())
            notas_.Edit();
        for (int i = 0; i < notas_.FieldCount() && i < antes.size(); ++i) {
            Field& f = notas_.Fields(i);
            // Calculated fields have only a placeholder in the snapshot, so they must not be
            // written back.
            if (!f.Calculated() && f.Value() != antes[i])
                f.SetValue(antes[i]);
        }
    } catch (const std::exception&) {
        // The header stays as the rollback left it; the message that
        // follows says the save did not happen.
    }
}

void GravacaoNota::imprime()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const ServicosGravacaoNota& s = servicosGravacaoNota();
    // Prints only on Ok and only if a print service is registered; the question appears in either
    // case.
    auto confirmaEImprime = [&] {
        if (dialogos().confirma(QString::fromUtf16(ConfirmaEmissao), Botao::Ok | Botao::Cancelar) == Botao::Ok &&
            s.ImprimeNotaFiscal)
            s.ImprimeNotaFiscal();
    };
    // Cleared after the document was stored and before anything is printed. Operation 6933, which
    // also gets this amount, keeps it.
    if (n("Nat_Oper").AsInteger() == 6124)
        l_.IcmsMaoDeObra = Moeda();
    if (instalacoes::contem(instalacoes::ImpressaoComTotalControle, fat)) {
        // A notice only; the comparison below still decides whether the document may be printed.
        if (leMoeda(n("BT_ICMS")) == Moeda())
            dialogos().mostra(QStringLiteral("NOTA FISCAL SEM ICMS"));
        const Moeda cabecalho = leMoeda(n("BT_ICMS")) + leMoeda(n("BI_ICMS")) + leMoeda(n("BO_ICMS")) +
                                leMoeda(n("VLR_IPI")) + leMoeda(n("VLR_OUTICM"));
        // The comparison has no tolerance. Header amounts of 1000.00, 200.00, 0, 50.00 and 30.00
        // need a control total of exactly 1280.00; with 1280.01 the message appears and the print
        // question does not.
        if (totalControle_ != cabecalho)
            dialogos().mostra(QStringLiteral("Valor total da nota nao fechou"));
        else
            confirmaEImprime();
    }
    // Outside the test above, so the sheets are handled even when the total did not close.
    fichasEmergencia();
    // Installations with a control total were dealt with above and are left out here, so the user
    // is not asked twice.
    if (!instalacoes::contem(instalacoes::ImpressaoComTotalControle, fat) && fat != instalacoes::SemImpressao &&
        numeracaoNota().TipoNumeracaoNota < 6)
        confirmaEImprime();
}

// Picks at most one form, the first rule that fits. The envelope also needs at least one item
// whose trimmed codOnu equals the listed number.
void GravacaoNota::fichasEmergencia()
{
    const int fat = contexto().FatModNf;
    const ServicosGravacaoNota& s = servicosGravacaoNota();
    if (!s.FichaEmergencia)
        return;
    QString classe;
    if (instalacoes::contem(instalacoes::FichaEmergencia, fat))
        classe = QStringLiteral("TfoFichaEmergencia");
    else if (fat == instalacoes::FichaEmergenciaExportacao)
        classe = QStringLiteral("TfoFichaEmergenciaExport");
    else if (instalacoes::contem(instalacoes::EnvelopeFichaEmergencia, fat) &&
             std::any_of(itens_.begin(), itens_.end(),
                         [](const ItemNotaGravacao& i) { return i.codOnu.trimmed() == instalacoes::OnuEnvelope; }))
        classe = QStringLiteral("TfoEnvelopeFichaEmergencia");
    // No rule fitted, so the carrier is not looked up and the service is not called.
    if (classe.isEmpty())
        return;
    DadosFichaEmergencia d;
    d.numNota = chave_.numNota;
    b_.garanteTabela(QStringLiteral("Transpor"));
    d.transportadora = b_.escalar(QStringLiteral("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = ?"), {n("Tr_Codigo").AsInteger()})
                           .toString();
    d.cliente = nomeCliente_;
    d.cidade = cidadeCliente_;
    s.FichaEmergencia(classe, d);
}

void GravacaoNota::encerra()
{
    EtapasGravacaoNota& et = etapasGravacaoNota();
    // The inclusion disabled the list while the document was open; it comes
    // back whatever the answer to the print question was.
    l_.tela_.habilitaLista(true);
    l_.tela_.mostraSoLista();
    // The source of a clone goes only now, when the copy is committed; a failed save never gets
    // this far, so the source is kept.
    if (l_.ClonagemEmAndamento)
        depois(et.ExclusaoOrigemClonada);
    // The print may have generated the NF-e already (the dispatcher does when
    // the parameter is on): the key is read from the table, not from this
    // cursor, so the manager is never run twice for one document.
    if (parametroGravacao("GeraNfeAutomaticamente") &&
        b_.escalar(QStringLiteral("SELECT ChaveAcesso FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? "
                                  "AND DT_ENTRADA = ?"),
                   {chave_.filial, chave_.numNota, chave_.codClifor, chave_.dtEntrada})
            .toString()
            .trimmed()
            .isEmpty()) {
        // The service receives only l_, so the cursor is first placed on the document just saved.
        notas_.Locate(QStringLiteral("Filial;Num_Nota;Cod_Clifor;DT_ENTRADA"),
                      {chave_.filial, chave_.numNota, chave_.codClifor, chave_.dtEntrada});
        if (servicosGravacaoNota().GeraNotaFiscalEletronica)
            servicosGravacaoNota().GeraNotaFiscalEletronica(l_);
    }
    // Comes last because the NF-e step may have moved the cursor. After an alteration the list
    // goes back to the row kept in ChaveNotaLista.
    if (l_.ModoEdicaoNota == QLatin1String("A")) {
        const ChaveNota& k = l_.ChaveNotaLista;
        notas_.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"),
                      {k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada});
    }
}

} // namespace krav
