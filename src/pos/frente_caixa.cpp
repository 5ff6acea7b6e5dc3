/*
 * Runs the till from one sale to the next. PreparaNovaVenda takes a number and builds the header
 * in memory; BtnProdutosClick checks the client, writes that header, opens the item screen and
 * prepares the following sale. A sale refused for credit gives its number back to the branch
 * counter, except in coupon mode, where the number comes from the printer. The branch row in
 * DMFilial().TFilial is shared by these steps and may stand in edit between them, so each exit
 * either posts or cancels it. The screen is reached only through TelaFrenteCaixa, whose headless
 * form records what it was told.
 */
#include "pos/frente_caixa.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "invoicing/inclusao/dias_atraso.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "pos/impressora_fiscal.h"
#include "pos/itens_caixa.h"
#include "pos/tef_configuracao.h"
#include "registries/cadastros_codigos.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "services/saldo_limite_credito.h"
#include "core/dialogos.h"
#include "services/senhas.h"

#include <algorithm>
#include <initializer_list>

namespace krav {

// Handed out by reference, so whoever sets it changes the one value of the whole program. Zero
// means nobody was chosen, and PreparaNovaVenda then leaves the operator as it was.
int& VendedorOperadorEscolhido()
{
    static int v = 0;
    return v;
}


namespace {

bool em(std::initializer_list<int> lista, int v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); }

const QString kCup = QStringLiteral("CUP");

// The same three codes ClientePadraoCaixa can answer. A new default client must be added here too,
// or its sales would go through the checks meant for registered clients.
bool consumidor(int codigo) { return em({30000, 30002, 30003}, codigo); }

} // namespace

namespace instalacoes_caixa {
// These lists switch steps of BtnProdutosClick and PreparaNovaVenda on per installation.
// Installations in this one must have a seller, and also get the client's file and the open
// duplicates shown.
bool VerificaVendedor(int i) { return em({46, 51, 132, 148, 167, 177, 182, 193, 277}, i); }
bool FocaVendedorNaVenda(int i) { return em({51, 132, 142, 148, 167, 182, 277}, i); }
bool NaturezaPorOperacao(int i) { return em({51, 132, 148, 177, 277}, i); }
// Runs the credit step even when the operation's nature generates no duplicates; the branch's own
// credit flag is still required.
bool CreditoSempreVerificado(int i) { return em({51, 167, 182}, i); }
bool RenovacaoCadastro(int i) { return em({51, 148, 177}, i); }
// Takes effect only inside the VerificaVendedor block, so an installation added here has to be in
// that list as well.
bool UltimaCompraVerificada(int i) { return em({51, 167, 182}, i); }
bool DuplicatasTodasLojas(int i) { return em({51, 167}, i); }
// Asks passwords 160 for the limit and 161 for arrears, where the other installations use 13 for
// both.
bool SenhasLimite160(int i) { return em({167, 182}, i); }
// Leaves a mark in the till's state that the credit warning is still to be given on the item
// screen.
bool CreditoPendenteArmado(int i) { return em({51, 132, 148, 177, 277}, i); }
bool OperacaoNaTela(int i) { return em({51, 112, 132, 142, 148, 167, 177, 182, 201, 277}, i); }
bool ReusoNumeroNota(int i) { return i == 51; }
} // namespace instalacoes_caixa

int ClientePadraoCaixa(int fatModNf, const QString& caminho)
{
    int codigo = 30000;
    if (fatModNf == 150) {
        // The name is looked for anywhere in the path and is case sensitive; "pdv3" is tested
        // first and wins if both occur.
        if (caminho.contains(QLatin1String("pdv3")))
            codigo = 30003;
        else if (caminho.contains(QLatin1String("pdv2")))
            codigo = 30002;
    } else if (fatModNf == 167) {
        // Searches the path for "01" to "06" followed by the letter, so "03B" counts for B.
        auto algum = [&](QChar letra) {
            for (int i = 1; i <= 6; ++i)
                if (caminho.contains(QStringLiteral("0%1%2").arg(i).arg(letra)))
                    return true;
            return false;
        };
        if (algum(QLatin1Char('B')))
            codigo = 30002;
        // Tested after B and without an else, so a path holding both marks ends with 30003.
        if (algum(QLatin1Char('C')))
            codigo = 30003;
    }
    return codigo;
}

// --- Headless screen --------------------------------------------------------

void TelaFrenteCaixaSemJanela::posicionaCliente(int codigo)
{
    // Besides keeping the value, the headless screen appends a line to `eventos`, so the order of
    // the till's actions can be compared as text.
    cliente = codigo;
    eventos << QStringLiteral("cliente %1").arg(codigo);
}
void TelaFrenteCaixaSemJanela::travaVendedor(int codigo)
{
    vend1 = codigo;
    eventos << QStringLiteral("vendedor travado %1").arg(codigo);
}
void TelaFrenteCaixaSemJanela::foca(const QString& controle) { eventos << QStringLiteral("foco ") + controle; }
void TelaFrenteCaixaSemJanela::escreveNomePesquisa(const QString& texto) { eventos << QStringLiteral("nome ") + texto; }
void TelaFrenteCaixaSemJanela::mostraFichaCadastral(int c, const QDate& inicio, const QDate& fim)
{
    eventos << QStringLiteral("ficha %1 %2 %3").arg(c).arg(inicio.toString(Qt::ISODate), fim.toString(Qt::ISODate));
}
ResumoDuplicatasCliente TelaFrenteCaixaSemJanela::mostraDuplicatasCliente(int c, bool todasLojas)
{
    eventos << QStringLiteral("duplicatas %1%2").arg(c).arg(todasLojas ? QStringLiteral(" lojas") : QString());
    // Answers the summary set beforehand in `duplicatas`; installation 51 takes its balance and
    // arrears from it.
    return duplicatas;
}
void TelaFrenteCaixaSemJanela::mostraItens()
{
    eventos << QStringLiteral("itens");
    // The hook runs while the item screen would be open, that is, after the header was written and
    // before the till looks for items. It is the place to simulate item entry.
    if (aoMostrarItens)
        aoMostrarItens();
}
void TelaFrenteCaixaSemJanela::emiteCarne() { eventos << QStringLiteral("carne"); }
void TelaFrenteCaixaSemJanela::mostraOrcamento() { eventos << QStringLiteral("orcamento"); }
void TelaFrenteCaixaSemJanela::mostraCancelaCupom() { eventos << QStringLiteral("cancela cupom"); }
bool TelaFrenteCaixaSemJanela::mostraSangria()
{
    // Always answers true, so the F3 path goes on as if the voucher had been printed.
    eventos << QStringLiteral("sangria");
    return true;
}
void TelaFrenteCaixaSemJanela::mostraAdministracaoTef() { eventos << QStringLiteral("tef"); }
// Only notes the time and returns at once.
void TelaFrenteCaixaSemJanela::espera(int ms) { eventos << QStringLiteral("espera %1").arg(ms); }
void TelaFrenteCaixaSemJanela::habilitaBotoes(bool a, bool b)
{
    // The first flag is for F9 and the second for F10. No event is recorded here, so only the last
    // state can be seen.
    f9 = a;
    f10 = b;
}
void TelaFrenteCaixaSemJanela::fecha()
{
    fechada = true;
    eventos << QStringLiteral("fecha");
}

// --- The till -----------------------------------------------------------------

FrenteCaixa::FrenteCaixa(TelaFrenteCaixa& tela) : tela_(tela)
{
    // The two parameters are read once, when the till is built; a later change of them does not
    // reach a till already open.
    const QString filial = contexto().FilialAtualTexto;
    obrigaVendedor_ = LeParametroBooleano(bancoEmpresa(), filial, QStringLiteral("ObrigaSelVendedorCupom"));
    // Trimmed, so a parameter holding only blanks counts as not set and the branch's history
    // stays.
    historicoVenda_ = LeParametroTexto(bancoEmpresa(), filial, QStringLiteral("CodigoHistVendaFcaixa")).trimmed();
}

// Every password this class asks for passes through here, so setting `autorizaSenha` replaces them
// all.
bool FrenteCaixa::senha(int codigo) { return autorizaSenha ? autorizaSenha(codigo) : AutorizaSenhaFuncao(codigo); }

// Fills the shared context with the client the password is asked about. It has to run before
// senha, and the values stay until someone overwrites them.
void FrenteCaixa::contextoLog(int cliente)
{
    Contexto& c = contexto();
    c.TabelaLogSenha = QStringLiteral("CLIFOR");
    c.RegistroLogSenha = QStringLiteral("Cliente: %1").arg(cliente);
}

// Nothing is written to the sale tables here: the header is only a map until gravaCabecalho stores
// it. Besides the start of a sale, it runs again after each sale, cancellation and printer
// operation, so it must reset all that belongs to the previous one.
void FrenteCaixa::PreparaNovaVenda()
{
    Contexto& ctx = contexto();
    const int inst = ctx.FatModNf;
    tela_.foca(QStringLiteral("meCodClifor"));

    const int padrao = ClientePadraoCaixa(inst, caminhoPrograma);
    tela_.posicionaCliente(padrao);
    if (inst == 150) {
        tela_.foca(QStringLiteral("edNomeClifor"));
        // The search name has to follow the default client, which for this installation depends on
        // the program's path.
        tela_.escreveNomePesquisa(padrao == 30003   ? QStringLiteral("CONSUMIDOR3")
                                  : padrao == 30002 ? QStringLiteral("CONSUMIDOR2")
                                                    : QStringLiteral("CONSUMIDOR"));
    }
    tela_.foca(QStringLiteral("BtnProdutos"));

    estadoEcf().OperacaoLiberada = true;
    estado_.GvOperacao = QStringLiteral("I");
    // Cleared before numbering: if the printer's number cannot be read it stays 0, which
    // BtnProdutosClick takes as "not numbered yet".
    numero_ = 0;

    if (ctx.ModoFaturamento != kCup) {
        int tipo = 0;
        if (inst == 170)
            tipo = 1;
        if (inst == 207)
            tipo = 3;
        // Tested last, so the "CFR" sub-mode sets type 6 even for installations 170 and 207.
        if (ctx.SubModoFaturamento == QLatin1String("CFR"))
            tipo = 6;
        // Kept in shared state because devolveNumero's callers need the same type later to find
        // the counter the number came from.
        numeracaoNota().TipoNumeracaoNota = tipo;
        numero_ = ProximoNumeroNota(tipo);
    } else {
        const NumeroCupom n = impressoraAtual().numeroCupomCaixa();
        // In coupon mode the printer dictates the number. Any other outcome of the reading leaves
        // 0.
        if (n.situacao == NumeroCupom::Situacao::Lido)
            numero_ = n.proximo;
    }

    passa("numerado");
    if (VendedorOperadorEscolhido() != 0)
        estado_.VendedorOperador = VendedorOperadorEscolhido();
    if (inst == 69)
        tela_.travaVendedor(estado_.VendedorOperador);

    Table& fil = DMFilial().TFilial;
    // The branch's history is the default and the till's parameter overrides it; BtnProdutosClick
    // may still replace it according to the operation.
    int hist = int(fil[QStringLiteral("FatHistEst")].AsInteger());
    if (!historicoVenda_.isEmpty())
        hist = historicoVenda_.toInt();
    // The keys are column names, and gravaCabecalho writes every pair it finds. Assigning a fresh
    // map also drops what the last sale added, such as Cod_Vend2, which is set only when a second
    // seller exists.
    cabecalho_ = QVariantMap{
        {QStringLiteral("Filial"), ctx.FilialAtual},
        {QStringLiteral("Num_Nota"), numero_},
        {QStringLiteral("Dt_Entrada"), QDate::currentDate()},
        {QStringLiteral("Dt_Emissao"), QDate::currentDate()},
        {QStringLiteral("Sistema"), QStringLiteral("F")},
        {QStringLiteral("Tipo_Nota"), inst == 207 ? 3 : 1},
        {QStringLiteral("Est_Hist"), hist},
        {QStringLiteral("Serie"), ctx.ModoFaturamento == kCup || ctx.SubModoFaturamento == QLatin1String("CFR")
                                      ? QStringLiteral("CUP")
                                      : QStringLiteral(" ")},
        {QStringLiteral("Cod_Vend1"), estado_.VendedorOperador},
    };

    // Comes last so that this focus prevails over the one given to the products button above.
    if (instalacoes_caixa::FocaVendedorNaVenda(inst))
        tela_.foca(QStringLiteral("DBEdit1"));
}

QString FrenteCaixa::campoContador() const
{
    return numeracaoNota().TipoNumeracaoNota == 0 ? QStringLiteral("UltimaNota") : QStringLiteral("UltimCupom");
}

void FrenteCaixa::devolveNumero(const QString& campo)
{
    // Only while the counter still holds this sale's number: another till
    // that numbered since keeps its own.
    Table& fil = DMFilial().TFilial;
    // A row already in edit is used as it is. Otherwise it is refreshed and locked first, so that
    // the comparison with this sale's number is made on the current counter.
    const bool jaEmEdicao = fil.State() == dsEdit;
    if (!jaEmEdicao) {
        fil.Refresh();
        // Without the lock inside the waiting time the counter is left alone, and the number stays
        // skipped.
        if (!TravaRegistro(fil, EsperaNumeracaoMs))
            return;
    }
    try {
        DevolveNumeroNota(fil, campo, numero_);
        Transacao tr(fil.banco());
        fil.Post();
        tr.confirma();
    } catch (const std::exception& e) {
        // Leaves no edit pending after an error, since later steps would take it for a change
        // waiting to be posted.
        if (fil.State() == dsEdit)
            fil.Cancel();
        dialogos().erro(QString::fromUtf8(e.what()));
    }
}

void FrenteCaixa::descartaCabecalhoAbandonado()
{
    // The program ended with the item screen open and nothing entered: the
    // header it wrote holds the number the printer gives again. Only this
    // till's own (its number on the companion) and only without items.
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("Notai"));
    // The four values of `onde` come first and the till's number last, the order of the
    // placeholders in both deletes.
    const QVariantList chave{cabecalho_.value(QStringLiteral("Filial")), cabecalho_.value(QStringLiteral("Num_Nota")),
                             cabecalho_.value(QStringLiteral("Tipo_Nota")), cabecalho_.value(QStringLiteral("Dt_Entrada")),
                             numeroCaixa};
    // Compares the client too. `onde` does not, because the abandoned header may have been for
    // another client than the present one.
    auto mesmaNota = [](const char* de, const char* em) {
        return QStringLiteral("%1.Filial = %2.Filial AND %1.Num_Nota = %2.Num_Nota AND %1.Tipo_Nota = %2.Tipo_Nota AND "
                              "%1.Cod_Clifor = %2.Cod_Clifor AND %1.DT_ENTRADA = %2.DT_ENTRADA")
            .arg(QLatin1String(de), QLatin1String(em));
    };
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND DT_ENTRADA = ?");
    // The header must go first: its companion is what proves it belongs to this till. In the other
    // order the companion would be kept because its header still exists.
    b.executa(QStringLiteral("DELETE FROM Notas") + onde +
                  QStringLiteral(" AND EXISTS (SELECT 1 FROM NOTAS3 c WHERE ") + mesmaNota("c", "Notas") +
                  QStringLiteral(" AND c.Cod_Ecf = ?) AND NOT EXISTS (SELECT 1 FROM Notai i WHERE ") +
                  mesmaNota("i", "Notas") + QStringLiteral(")"),
              chave);
    // Removes the companion only once no header matches it, so one whose header has items stays.
    b.executa(QStringLiteral("DELETE FROM NOTAS3") + onde +
                  QStringLiteral(" AND Cod_Ecf = ? AND NOT EXISTS (SELECT 1 FROM Notas n WHERE ") +
                  mesmaNota("n", "NOTAS3") + QStringLiteral(")"),
              chave);
}

// Old leftovers, header, companion and branch counter share one transaction: an error in any of
// them skips confirma. On false a message has already been shown, and the caller has to cancel the
// branch row if it is still in edit.
bool FrenteCaixa::gravaCabecalho()
{
    Banco& b = bancoEmpresa();
    Table& fil = DMFilial().TFilial;
    try {
        Transacao tr(b);
        // Must come before the insert, or the abandoned header could hold the very key this sale
        // needs.
        descartaCabecalhoAbandonado();
        Table notas(QStringLiteral("Notas"), &b);
        notas.Open();
        notas.Append();
        for (auto it = cabecalho_.begin(); it != cabecalho_.end(); ++it)
            notas[it.key()].SetValue(it.value());
        notas.Post();
        passa("cabecalho");
        Table complemento(QStringLiteral("NOTAS3"), &b);
        complemento.Open();
        complemento.Append();
        // The key is copied from the same map as the header, so the two rows match on all five
        // columns that mesmaNota compares.
        for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor"})
            complemento[QString::fromLatin1(k)].SetValue(cabecalho_.value(QString::fromLatin1(k)));
        complemento[QStringLiteral("DT_ENTRADA")].SetValue(cabecalho_.value(QStringLiteral("Dt_Entrada")));
        complemento[QStringLiteral("FinalidadeNFe")].SetAsInteger(1);
        complemento[QStringLiteral("SituacaoDocSped")].SetAsString(QStringLiteral("00"));
        const QString sub = contexto().SubModoFaturamento;
        // Only these two sub-modes set a model; in the others the column keeps what Append gave
        // it.
        if (sub == QLatin1String("NFS"))
            complemento[QStringLiteral("ModeloNFe")].SetAsString(QStringLiteral("1"));
        else if (sub == QLatin1String("CFS"))
            complemento[QStringLiteral("ModeloNFe")].SetAsString(QStringLiteral("27"));
        // This mark is what descartaCabecalhoAbandonado later goes by to recognise the till's own
        // headers.
        complemento[QStringLiteral("Cod_Ecf")].SetAsInteger(numeroCaixa);
        complemento.Post();
        passa("complemento");
        // Posts the counter together with the sale, so it moves forward only if the header is
        // stored.
        if (fil.State() == dsEdit)
            fil.Post();
        passa("confirma");
        tr.confirma();
        return true;
    } catch (const ErroChaveDuplicada&) {
        // A key already in use gets its own wording; both handlers end in the same false.
        dialogos().informa(QStringLiteral("Nota Fiscal ja existe"));
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
    return false;
}

// Called right after the item screen closes, whatever happened there. It acts only on a header
// that still exists and has no items.
void FrenteCaixa::descartaVendaSemItens()
{
    Banco& b = bancoEmpresa();
    const VendaCaixa v{contexto().FilialAtual, numero_, cabecalho_.value(QStringLiteral("Tipo_Nota")).toInt(),
                       cabecalho_.value(QStringLiteral("Cod_Clifor")).toInt(),
                       cabecalho_.value(QStringLiteral("Dt_Entrada")).toDate()};
    const QVariantList chave{v.filial, v.numNota, v.tipoNota, v.codClifor};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ?");
    try {
        // A finished sale has items; a finish that found it empty, or a
        // cancel, has already removed the header (and given its number).
        if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas") + onde, chave).toInt() == 0 ||
            b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai") + onde, chave).toInt() > 0)
            return;
    } catch (const std::exception& e) {
        // If the counts cannot be read nothing is removed, since an empty sale could not then be
        // told from a finished one.
        dialogos().erro(QString::fromUtf8(e.what()));
        return;
    }
    RemoveVendaVazia(v, contexto().ModoFaturamento == QLatin1String("FAT"));
}

// False sends the operator back to the till with the number still held. Besides checking, it may
// delete stray items, so it is not a pure test.
bool FrenteCaixa::confereNumeroReusado()
{
    Banco& b = bancoEmpresa();
    for (const char* t : {"Notas", "Notai", "Duplicat"})
        b.garanteTabela(QString::fromLatin1(t));
    registraTabelasCodigos();
    b.garanteTabela(QStringLiteral("FormaPgt"));
    const QDate hoje = QDate::currentDate();
    // The window is today and the five days before it, both ends included; older notes with the
    // same number do not count.
    const QVariantList chave{contexto().FilialAtual, numero_, hoje.addDays(-5), hoje};
    // Duplicates are searched by number and date alone, without the branch.
    const QVariantList chaveDupl{numero_, hoje.addDays(-5), hoje};
    const QString naJanela = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND DT_ENTRADA BETWEEN ? AND ?");
    // Restricts the search to natures above 5000, so lower ones do not block the number.
    const QString saida = naJanela + QStringLiteral(" AND Nat_Oper > 5000");
    const QString duplicatas = QStringLiteral(" FROM Duplicat WHERE Nota = ? AND DATA_ENT BETWEEN ? AND ?");

    const bool cabecalhos = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas") + saida, chave).toInt() > 0;
    const bool itens = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai") + saida, chave).toInt() > 0;
    const bool dupl = b.escalar(QStringLiteral("SELECT COUNT(*)") + duplicatas, chaveDupl).toInt() > 0;
    // A header or a duplicate means the number is in real use. Items alone do not refuse it: they
    // are cleared below.
    if (cabecalhos || dupl) {
        dialogos().mostra(QStringLiteral("JÁ EXISTE UMA NOTA COM ESTE NÚMERO."));
        return false;
    }
    // Items left without their header by a sale that never finished.
    if (itens)
        b.executa(QStringLiteral("DELETE FROM Notai") + saida, chave);

    // History 51 adds, 3 subtracts and the rest count as zero: 100 under 51 and 30 under 3 give
    // 70.
    const Moeda a = Moeda::deDouble(
        b.escalar(QStringLiteral("SELECT SUM(CASE Est_Hist WHEN 51 THEN Vlr_Nota WHEN 3 THEN -Vlr_Nota ELSE 0 END) FROM Notas") +
                      naJanela,
                  chave)
            .toDouble());
    const Moeda presente = Moeda::deDouble(
        b.escalar(QStringLiteral("SELECT SUM(Vlr_Nota) FROM Notas") + naJanela +
                      QStringLiteral(" AND Est_Hist = 51 AND FormaPagto IN (SELECT Codigo FROM FormaPgt WHERE "
                                     "UPPER(TRIM(Descricao)) = 'CHEQUE PRESENTE')"),
                  chave)
            .toDouble());
    const Moeda b2 = presente + Moeda::deDouble(b.escalar(QStringLiteral("SELECT SUM(VALOR)") + duplicatas, chaveDupl).toDouble());
    if (a + b2 > Moeda() && (a == Moeda() || b2 == Moeda())) {
        dialogos().mostra(QStringLiteral("INCONSISTÊNCIA NA NOTA ANTERIOR: %1").arg(numero_ - 1));
        if (!senha(199))
            return false;
    }
    return true;
}

// Refusals come in two kinds. Up to step 9 they return through `reabre`, keeping the number and
// the header in memory for another try. From step 10 on they only clear `liberada`, so that the
// code after the checks can give the number back in one place. A new check has to follow the kind
// of the block it is put in.
void FrenteCaixa::BtnProdutosClick()
{
    Contexto& ctx = contexto();
    const int inst = ctx.FatModNf;
    Banco& b = bancoEmpresa();
    // A reference to the printer's shared state, not a copy: whatever is decided here is seen by
    // others that read it.
    bool& liberada = estadoEcf().OperacaoLiberada;
    // Used as the way out of every early refusal; forgetting it after step 8 would leave F9
    // disabled.
    auto reabre = [&] { tela_.habilitaBotoes(true, true); };
    const QDate hoje = QDate::currentDate();

    const int codigo = tela_.clienteSelecionado();
    Table cli(QStringLiteral("Clifor"), &b);
    cli.Open();
    if (!cli.FindKey({ctx.FilialAtual, codigo})) {
        dialogos().mostra(QStringLiteral("Cliente não encontrado"));
        return reabre();
    }
    // 1-3.
    if (!cli[QStringLiteral("Ativo")].AsBoolean()) {
        dialogos().mostra(QStringLiteral("Cadastro do cliente está inativo"));
        tela_.foca(QStringLiteral("DBGrid1"));
        return reabre();
    }
    // Zero is "no seller". This check follows the branch parameter, apart from the installation
    // list used in step 9.
    if (obrigaVendedor_ && tela_.vendedor1() == 0) {
        dialogos().erro(QStringLiteral("Seleção de vendedor obrigatória! Selecione um vendedor e tente novamente!!!"));
        return reabre();
    }
    // Only a warning: the sale goes on after it.
    if (cli[QStringLiteral("Sistema")].AsString() == QLatin1String("1"))
        dialogos().avisa(QStringLiteral("Atenção : Você está selecionando natureza de saida para um fornecedor!!! \r"
                                        "Não será possivel consultar/baixar/emitir relatorios das duplicatas emitidas\r\r"
                                        "Cadastre o destinatario desta nota como cliente para efetuar vendas!!!"));
    // 4.
    if (ctx.ModoFaturamento == QLatin1String("FAT") && instalacoes_caixa::ReusoNumeroNota(inst) && numero_ != 0 &&
        !confereNumeroReusado())
        return reabre();
    // 5.
    if (inst == 51 && tela_.operacao() == 1 &&
        cli[QStringLiteral("NOME")].AsString().trimmed().toUpper() == QLatin1String("CONSUMIDOR")) {
        dialogos().mostra(QStringLiteral("Não é permitido fazer Condicional para cliente CONSUMIDOR."));
        return reabre();
    }
    // 6-7.
    if (ctx.ModoFaturamento == kCup && !FechaDocumentosAbertos())
        return reabre();
    // Tries once more for a number. This puts the screen back on the default client, but `codigo`
    // and `cli` were read before it, so the sale keeps the client chosen.
    if (numero_ == 0)
        PreparaNovaVenda();
    if (numero_ == 0) {
        dialogos().mostra(QStringLiteral("Numero do cupom zerado"));
        // Without a number no sale can be keyed, so the till is closed rather than reopened for
        // another attempt.
        return Button2Click();
    }
    // 8.
    tela_.habilitaBotoes(false, true);
    // Replaces the operator that PreparaNovaVenda had put there with the seller now on the screen.
    cabecalho_[QStringLiteral("Cod_Vend1")] = tela_.vendedor1();
    const Moeda limite = Moeda::deDouble(cli[QStringLiteral("LimitCred")].AsFloat());

    // 9.
    estado_.VendaConsumidor = false;
    if (instalacoes_caixa::VerificaVendedor(inst)) {
        if (tela_.vendedor1() == 0) {
            dialogos().mostra(QStringLiteral("Vendedor em branco"));
            tela_.foca(QStringLiteral("dbVend"));
            return reabre();
        }
        const QDate valConc = cli[QStringLiteral("Dt_ValConc")].AsDate();
        // The day of expiry already counts as expired here, while step 12 starts on the day after.
        // A client without a date passes.
        if (inst == 177 && valConc.isValid() && hoje >= valConc) {
            dialogos().mostra(QStringLiteral("Data da Validade do Conceito Vencida!"));
            if (!senha(138))
                return reabre();
        }
        bool diversos = false;
        if (consumidor(codigo)) {
            estado_.VendaConsumidor = true;
        } else {
            if (inst == 51) {
                Table& lim = DMFilial().TLimitCod;
                if (!lim.Active())
                    lim.Open();
                if (lim.FindKey({ctx.FilialAtual})) {
                    // Codes inside the branch's range, both ends included, are treated as consumer
                    // sales: they skip the last-purchase check and the whole of step 12. Without a
                    // limits row the client stays an ordinary one.
                    diversos = codigo >= lim[QStringLiteral("Cod_IniDiv")].AsInteger() &&
                               codigo <= lim[QStringLiteral("Cod_FimDiv")].AsInteger();
                    estado_.VendaConsumidor = diversos;
                }
                if (cli[QStringLiteral("CGC")].AsString().trimmed().isEmpty()) {
                    dialogos().mostra(QStringLiteral("Cliente sem CPF!"));
                    return reabre();
                }
            }
            // A client with no recorded purchase has an invalid date and passes. At exactly 180
            // days there is no question; at 181 password 169 is asked.
            const QDate ultima = cli[QStringLiteral("Data_Ultc")].AsDate();
            if (instalacoes_caixa::UltimaCompraVerificada(inst) && !diversos && ultima.isValid() &&
                ultima.daysTo(hoje) > 180) {
                dialogos().mostra(QStringLiteral("Cliente não compra hà mais de 6 meses!"));
                contextoLog(codigo);
                if (!senha(169))
                    return reabre();
            }
            tela_.mostraFichaCadastral(codigo, hoje.addDays(-720), hoje.addDays(360));
        }
    }
    ResumoDuplicatasCliente resumo;
    // For everybody else `resumo` keeps its initial values. Installation 51 depends on this call,
    // because step 12 takes its balance and arrears from here instead of calculating them.
    if (instalacoes_caixa::VerificaVendedor(inst) && !consumidor(codigo))
        resumo = tela_.mostraDuplicatasCliente(codigo, instalacoes_caixa::DuplicatasTodasLojas(inst));

    // 10-11.
    liberada = true;
    cabecalho_[QStringLiteral("Cod_Clifor")] = codigo;
    const QString uf = cli[QStringLiteral("ESTADO")].AsString().trimmed();
    int natureza = 0;
    int historico = cabecalho_.value(QStringLiteral("Est_Hist")).toInt();
    if (instalacoes_caixa::NaturezaPorOperacao(inst)) {
        static const int naturezas[] = {5102, 5949, 5949};
        static const int historicos[] = {51, 54, 55};
        // Keeps the index inside the three-entry tables: -1 counts as 0 and 7 as 2.
        const int op = std::clamp(tela_.operacao(), 0, 2);
        // Outside "RS" 1000 is added: operation 1 gives 5949 there and 6949 elsewhere, both with
        // history 54.
        natureza = naturezas[op] + (uf != QLatin1String("RS") ? 1000 : 0);
        historico = historicos[op];
    } else {
        // The branch holds only the ending of the code: 102 gives 5102 in "RS" and 6102 elsewhere.
        // With the field empty the bare 5000 or 6000 remains.
        natureza = uf != QLatin1String("RS") ? 6000 : 5000;
        const QString fat = DMFilial().TFilial[QStringLiteral("FatNatOper")].AsString().trimmed();
        if (!fat.isEmpty())
            natureza += fat.toInt();
    }
    cabecalho_[QStringLiteral("Nat_Oper")] = natureza;
    cabecalho_[QStringLiteral("Est_Hist")] = historico;

    // 12.
    Table& fil = DMFilial().TFilial;
    b.garanteTabela(QStringLiteral("Natuoper"));
    // A nature may have several rows; the first by COMPLNATOP decides, and a missing one counts as
    // generating no duplicates.
    const bool geraDupl =
        b.escalar(QStringLiteral("SELECT GERA_DUPL FROM Natuoper WHERE Cod_NatOpe = ? ORDER BY COMPLNATOP"), {natureza}).toString() ==
        QLatin1String("S");
    if (ctx.ModoFaturamento != QLatin1String("PED") && ctx.ModoFaturamento != QLatin1String("DIF") &&
        (geraDupl || instalacoes_caixa::CreditoSempreVerificado(inst)) && !estado_.VendaConsumidor &&
        fil[QStringLiteral("FatLimCred")].AsString() == QLatin1String("S")) {
        const QDate renov = cli[QStringLiteral("Data_Renov")].AsDate();
        // Password 84 lets the sale through. An empty date is not checked, and a renewal exactly
        // 180 days old still passes.
        if (instalacoes_caixa::RenovacaoCadastro(inst) && renov.isValid() && renov < hoje.addDays(-180)) {
            dialogos().erro(QStringLiteral("DATA DE RENOVAÇÃO DO CADASTRO ULTRAPASSA 6 MESES"));
            if (!senha(84))
                liberada = false;
        }
        const QDate valConc = cli[QStringLiteral("Dt_ValConc")].AsDate();
        // No password lifts this one. The test of `liberada` avoids a second message when the sale
        // is already refused.
        if (valConc.isValid() && valConc < hoje && liberada) {
            dialogos().erro(QStringLiteral("DATA DE VALIDADE DO CONCEITO VENCIDA"));
            liberada = false;
        }
        // The over-limit warning given by the items is armed for every
        // installation that leaves it to them.
        if (instalacoes_caixa::CreditoPendenteArmado(inst))
            estado_.CreditoPendente = true;
        if (inst == 51) {
            estado_.SaldoAbertoVenda = resumo.saldoAberto;
        } else {
            // No value means the balance could not be settled, which refuses the sale; the state
            // then gets zero, so no earlier client's balance stays in it.
            const std::optional<Moeda> saldo = SaldoLimiteCredito(codigo, numero_);
            if (!saldo)
                liberada = false;
            estado_.SaldoAbertoVenda = saldo.value_or(Moeda());
        }
        // A balance equal to the limit passes. Installation 51 is not compared here, although its
        // balance is stored above.
        if (inst != 51 && estado_.SaldoAbertoVenda > limite && liberada) {
            dialogos().informa(QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO"));
            // The warning has just been given here, so for this installation it is disarmed for
            // the item screen.
            if (inst == 148)
                estado_.CreditoPendente = false;
            contextoLog(codigo);
            if (!senha(instalacoes_caixa::SenhasLimite160(inst) ? 160 : 13))
                liberada = false;
        }
        const QString modoAtraso = fil[QStringLiteral("FatDiasAtr")].AsString();
        // Any other value in the branch's field turns the arrears check off.
        if (modoAtraso == QLatin1String("D") || modoAtraso == QLatin1String("M")) {
            int dias = 0;
            if (inst == 51) {
                dias = resumo.maiorAtraso;
            } else {
                // As with the balance, an answer without a value refuses the sale instead of
                // counting as no delay.
                const std::optional<int> d = DiasAtrasoCliente(codigo, modoAtraso, hoje);
                if (!d)
                    liberada = false;
                dias = d.value_or(0);
            }
            // A single day late is enough to ask for password 161, regardless of the client's own
            // tolerance.
            if (inst == 167 && dias > 0) {
                dialogos().mostra(QStringLiteral("CLIENTE COM PRESTAÇÃO EM ATRASO !"));
                contextoLog(codigo);
                if (!senha(161))
                    liberada = false;
            } else if (inst == 51 && dias > 0) {
                dialogos().mostra(QStringLiteral("CLIENTE COM PRESTAÇÃO EM ATRASO: %1 DIAS.").arg(dias));
                // Names starting with "FUNC " get the message but are not refused. For the rest,
                // 10 days late can be released with password 161, and 11 or more cannot.
                if (cli[QStringLiteral("NOME")].AsString().toUpper().left(5) != QLatin1String("FUNC ")) {
                    if (dias < 11) {
                        if (!senha(161))
                            liberada = false;
                    } else {
                        liberada = false;
                    }
                }
            } else if (inst != 51 && inst != 167 && dias > cli[QStringLiteral("MaxDiasAtr")].AsInteger() && liberada) {
                // The client's own tolerance applies: with MaxDiasAtr at 5, five days pass and six
                // ask for the password. Skipped when the sale is already refused.
                dialogos().informa(QStringLiteral("CLIENTE COM EXCESSO DE DIAS EM ATRASO: %1").arg(dias));
                contextoLog(codigo);
                if (!senha(instalacoes_caixa::SenhasLimite160(inst) ? 161 : 13))
                    liberada = false;
            }
        }
    }

    // 13-14: one transaction for the header, its companion and the branch.
    if (liberada) {
        cabecalho_[QStringLiteral("Estado")] = uf;
        cabecalho_[QStringLiteral("Perc_Icms")] =
            b.escalar(QStringLiteral("SELECT Icms_Sai FROM Estado WHERE ESTADO = ?"), {uf}).toDouble();
        const int v2 = tela_.vendedor2();
        // Left out of the map when there is no second seller, so the column is not written with a
        // zero.
        if (v2 != 0)
            cabecalho_[QStringLiteral("Cod_Vend2")] = v2;
        if (!gravaCabecalho()) {
            liberada = false;
            // Drops the counter change waiting in the row, since no header was stored to go with
            // it.
            if (fil.State() == dsEdit)
                fil.Cancel();
        }
    } else if (ctx.ModoFaturamento != kCup) {
        // The counter is chosen from the numbering type in force, so the number returns to the one
        // it was drawn from.
        devolveNumero(contadorDoModo(numeracaoNota().TipoNumeracaoNota, numeracaoNota().NumeracaoScanAtiva,
                                     inst).campo);
        // Makes the next F9 draw a number again through step 7, rather than reuse the one given
        // back.
        numero_ = 0;
    }

    // 15.
    if (liberada) {
        // Item entry and the finish of the sale take place inside this call; the header must
        // already be stored when it starts.
        tela_.mostraItens();
        // Has to run before PreparaNovaVenda, which replaces the number and header it uses to find
        // the sale.
        descartaVendaSemItens();
        estado_.TotalVendaItens = Moeda();
        tela_.habilitaBotoes(false, false);
        if (impressoraAtual().modelo() == QLatin1String("SWEDA") && ctx.ModoFaturamento == kCup) {
            tela_.espera(3000);
            dialogos().mostra(QStringLiteral("Cupom finalizado"));
        }
        if (inst == 46 && dialogos().confirma(QStringLiteral("Deseja emitir o carne de pagamentos ?")) == Botao::Sim)
            tela_.emiteCarne();
        PreparaNovaVenda();
        // One more attempt after five seconds. If the number is still zero the till stays open,
        // and the next F9 tries again.
        if (numero_ == 0) {
            tela_.espera(5000);
            PreparaNovaVenda();
        }
        if (inst == 150)
            tela_.foca(QStringLiteral("edNomeClifor"));
    }
    // 16.
    reabre();
}

// Leaves the till. In coupon mode there is no counter to restore, as the number came from the
// printer.
void FrenteCaixa::Button2Click()
{
    Contexto& ctx = contexto();
    Table& fil = DMFilial().TFilial;
    if (ctx.ModoFaturamento != kCup && numero_ != 0) {
        // Installation 51 returns its number to "UltimaNota" even in the "CFR" sub-mode.
        const bool cupom = ctx.SubModoFaturamento == QLatin1String("CFR") && ctx.FatModNf != 51;
        devolveNumero(cupom ? QStringLiteral("UltimCupom") : QStringLiteral("UltimaNota"));
    }
    // Comes after the number is given back, because devolveNumero works on the row already in edit
    // and posts it; this only clears an edit that is left over.
    if (fil.State() == dsEdit)
        fil.Cancel();
    numero_ = 0;
    cabecalho_.clear();
    tela_.fecha();
}

void FrenteCaixa::btnCancCupClick()
{
    // A refused password leaves the prepared sale untouched.
    if (!senha(10))
        return;
    tela_.mostraCancelaCupom();
    PreparaNovaVenda();
}

// True means the key was used up, even if it did nothing in the current mode; false leaves any
// other key to the caller.
bool FrenteCaixa::FormKeyDown(int tecla)
{
    Contexto& ctx = contexto();
    switch (tecla) {
    case Qt::Key_F9: BtnProdutosClick(); return true;
    case Qt::Key_F10: Button2Click(); return true;
    case Qt::Key_F11: tela_.mostraOrcamento(); return true;
    case Qt::Key_F12: btnCancCupClick(); return true;
    case Qt::Key_F8: {
        if (!FechaDocumentosAbertos())
            return true;
        // The card manager's administration, through the chosen manager
        // when the station has more than one.
        TTEF& tef = ConfiguracaoTef();
        if (!tef.Ativo)
            return true;
        if (tef.QtdGerenciadores > 1) {
            const std::optional<QString> gp = tela_.escolheGerenciador();
            // Leaving the choice without a manager ends the operation and keeps the previous one.
            if (!gp)
                return true;
            // Written to the shared card configuration, so the choice stays in force after this
            // operation.
            tef.Gerenciador = *gp;
        }
        tela_.mostraAdministracaoTef();
        return true;
    }
    // These four go on to the common part below, which is only for coupon mode and ends by
    // preparing a new sale.
    case Qt::Key_F3:
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7: break;
    default: return false;
    }
    if (ctx.ModoFaturamento != kCup)
        return true;
    // The waiting header was never written; the branch row is let go.
    Table& fil = DMFilial().TFilial;
    if (fil.State() == dsEdit)
        fil.Cancel();
    if (tecla == Qt::Key_F3) {
        // Only a voucher the printer took is told as printed.
        if (tela_.mostraSangria()) {
            tela_.espera(5000);
            dialogos().mostra(QStringLiteral("Sangria impressa"));
        }
    } else if (tecla == Qt::Key_F5) {
        EmiteLeituraX();
        tela_.espera(5000);
        dialogos().mostra(QStringLiteral("Leitura X emitida"));
    } else if (tecla == Qt::Key_F6) {
        if (dialogos().confirma(QStringLiteral("Deseja emitir a redução Z ?")) == Botao::Sim) {
            // Hands over this till's password routine, so a replacement set in `autorizaSenha`
            // applies there too.
            EmiteReducaoZ([this](int c) { return senha(c); });
            tela_.espera(5000);
            // MP2100 has no Z reduction in this operation: say so instead of
            // reporting one.
            dialogos().mostra(impressoraAtual().modelo() == QLatin1String("MP2100")
                                  ? QStringLiteral("Redução Z não emitida: o modelo MP2100 não a emite por aqui")
                                  : QStringLiteral("Redução Z emitida"));
        }
    } else {
        // Only F7 gets here, the other three keys having been handled above.
        CancelaCupomAberto();
        tela_.espera(5000);
        dialogos().mostra(QStringLiteral("Cupom em aberto foi fechado"));
    }
    if (impressoraAtual().modelo() == QLatin1String("SWEDA") && ctx.FatModNf == 150)
        dialogos().mostra(QStringLiteral("Processo finalizado"));
    // The operation may have moved the printer's count, so the number held is discarded and read
    // again.
    PreparaNovaVenda();
    if (ctx.FatModNf == 150)
        tela_.foca(QStringLiteral("edNomeClifor"));
    return true;
}

} // namespace krav
