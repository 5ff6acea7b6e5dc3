/*
 * Takes a new invoice from the clerk's click to a released or refused document. BotaoIncluirClick
 * leads: it resets the state, gets a number from the printer or from a counter of the branch,
 * appends the header, lets a dialog fill it, posts it with its NOTAS3 row and checks the client.
 * The checks share OperacaoLiberada, which decides between liberaDocumento and recusa. The
 * counters live in the branch table, so its edit state doubles as the numbering lock: helpers test
 * it to know whether the lock is already held, and encerra releases it at the end.
 */
#include "invoicing/tela/movfatura_logica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/TFoIncNota.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "invoicing/inclusao/dias_atraso.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/instalacoes_fatura.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/registro.h"
#include "services/saldo_limite_credito.h"
#include "services/senhas.h"

#include <QDialog>
#include <QSqlQuery>
#include <memory>

namespace krav {

// ---- the window without a window ---------------------------------------------

void TelaMovFaturaSemJanela::habilitaItensLista(bool sim) { chamadas << QStringLiteral("itens %1").arg(sim); }
// Each call is noted as text with its argument, a bool as 1 or 0, so a sequence such as "lista 0",
// "painelCst 1" can be compared.
void TelaMovFaturaSemJanela::habilitaLista(bool sim) { chamadas << QStringLiteral("lista %1").arg(sim); }
void TelaMovFaturaSemJanela::listaPorOrdem(const QString& ordem) { chamadas << QStringLiteral("ordem ") + ordem; }
void TelaMovFaturaSemJanela::mostraPainelCstNf(bool sim) { chamadas << QStringLiteral("painelCst %1").arg(sim); }
void TelaMovFaturaSemJanela::abasDoDocumento(bool semItens) { chamadas << QStringLiteral("abas %1").arg(semItens); }
void TelaMovFaturaSemJanela::habilitaVendedor(bool sim) { chamadas << QStringLiteral("vendedor %1").arg(sim); }
void TelaMovFaturaSemJanela::mostraVendedor(int v) { chamadas << QStringLiteral("mostraVendedor %1").arg(v); }
void TelaMovFaturaSemJanela::limpaTotais() { chamadas << QStringLiteral("totais"); }
void TelaMovFaturaSemJanela::mostraSoLista() { chamadas << QStringLiteral("soLista"); }

// ---- helpers ------------------------------------------------------------------

namespace {

const QString kNumNota = QStringLiteral("Num_Nota");

// A reference to the data module's own table, not a copy: an edit begun by one helper is seen by
// the others.
Table& filialDm() { return DMFilial().TFilial; }
Field& fil(const char* nome) { return filialDm().FieldByName(QString::fromLatin1(nome)); }

bool cupom() { return contexto().ModoFaturamento == QLatin1String("CUP"); }

// Without a company database the parameter counts as off, and nothing is read.
bool parametro(const QString& nome)
{
    return temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual), nome);
}

/// The client row the header names.
struct Cliente {
    // Its own cursor on Clifor, closed with the object, so looking up a client moves no cursor
    // that the screen uses.
    Table t{QStringLiteral("Clifor")};
    bool achou = false;
    explicit Cliente(int codigo)
    {
        t.Open();
        achou = t.FindKey({contexto().FilialAtual, codigo});
    }
    Field& operator[](const char* nome) { return t.FieldByName(QString::fromLatin1(nome)); }
};

void cancelaEdicao(Table& t)
{
    // The state test lets the failure paths call this without knowing how far the edit had come.
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Cancel();
}

// The date goes from the engine's form to a QDate and back, so a value read from a query can be
// bound again in a WHERE and match the stored one.
QVariant dataMotor(Banco& b, const QVariant& v) { return b.paraMotor(Banco::doMotor(v, TipoCampo::Date), TipoCampo::Date); }

} // namespace

// Joins the key fields without separators: branch 1, number 250, type 1, client 77 and 5 March
// 2024 give "125017705/03/2024". The result serves for comparing; it cannot be split back into its
// fields.
QString textoChaveNota(Table& t)
{
    return t[QStringLiteral("Filial")].AsString() + t[kNumNota].AsString() + t[QStringLiteral("Tipo_Nota")].AsString() +
           t[QStringLiteral("Cod_Clifor")].AsString() + t[QStringLiteral("DT_ENTRADA")].AsDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Password, permission and today's date are held as replaceable functions, so a caller can put
// others in their place before the first click.
MovFaturaLogica::MovFaturaLogica(TelaMovFatura& tela, TDMMovPed& dm)
    : autorizaSenha(AutorizaSenhaFuncao), temPermissao(TemPermissaoAtual), hoje([] { return QDate::currentDate(); }),
      tela_(tela), dm_(dm)
{
    registraTabelasFatura();
}

// ---- inclusion ------------------------------------------------------------------

void MovFaturaLogica::BotaoIncluirClick()
{
    Contexto& ctx = contexto();
    if (!temPermissao(QStringLiteral("IncNotaFiscal"), true))
        return;
    // Must come before the index and filter are changed below, which move the cursor;
    // restauraPosicaoListaSalva depends on it.
    guardaPosicaoLista();

    tela_.habilitaItensLista(true);
    SaidaPermitida = true;
    // campoContadorNota looks at this flag, so one left over from an earlier document would choose
    // the wrong counter.
    numeracaoNota().NumeracaoScanAtiva = false;
    Table& filial = filialDm();
    // Brings in counters and settings saved by other stations. Done only in browse state, so as
    // not to disturb an edit in progress.
    if (filial.Active() && filial.State() == dsBrowse)
        filial.Refresh();
    Table& notas = dm_.TNotas;
    // The empty name is the primary key, the order the chooser shows as "Nota"; the screen is told
    // so once the filter is in place.
    if (!TrocaIndiceTabela(notas, QString()))
        return;
    notas.SetFilter(QStringLiteral("Filial = ?"), {ctx.FilialAtual});
    notas.SetFiltered(true);
    tela_.listaPorOrdem(QStringLiteral("Nota"));

    ModoEdicaoNota = QStringLiteral("I");
    // Starts as released; from here on the printer and the client checks can only clear it.
    OperacaoLiberada = true;
    RegravaDuplicatas = true;
    // With FATQTITNF at 20 the document takes 20 items; an installation listed in ItensSemLimite
    // gets 9999 instead.
    MaxItensNota = instalacoes::contem(instalacoes::ItensSemLimite, ctx.FatModNf) ? 9999 : int(fil("FATQTITNF").AsInteger());
    ctx.CondicaoPagamentoPedido = 0;
    ItensDePedido = NotaComPedidosCliente = false;
    TotalMaoDeObra = ValorRetencaoMP135 = CreditoUtilizadoCliente = Moeda();
    // Any value other than "V", blank included, is taken as "P".
    UltimoTipoDesconto = fil("TIPODESCIT").AsString() == QLatin1String("V") ? QStringLiteral("V") : QStringLiteral("P");
    UltimoValorDesconto = TotalItensNota = QuantidadeItensNota = Moeda();
    tela_.limpaTotais();

    // Every way out that leaves the clerk on the list puts it back on the
    // document the clerk stood on: the order and filter reset above, the
    // append and its cancel had moved it to the first.
    auto voltaALista = [this] {
        restauraPosicaoListaSalva();
        encerra();
    };

    int numero = 0;
    if (cupom()) {
        numero = numeroDaImpressora();
    } else {
        // The series comes first because it sets the TipoNumeracaoNota that the next number is
        // drawn by. When the choice is cancelled, escolheSerie has already put the list back, so
        // this path leaves without voltaALista.
        if (!escolheSerie())
            return;
        numero = ProximoNumeroNota(numeracaoNota().TipoNumeracaoNota);
    }
    // Zero means no number was obtained. Nothing has been appended yet, so only the list and the
    // branch lock need attention.
    if (numero == 0) {
        voltaALista();
        return;
    }

    if (!IncluiRegistro(notas)) {
        voltaALista();
        return;
    }
    notas[QStringLiteral("Filial")].SetAsInteger(ctx.FilialAtual);
    notas[kNumNota].SetAsInteger(numero);
    // The header gets its key fields before the dialog opens; the clerk may still change them
    // there, so they are read again afterwards.
    notas[QStringLiteral("DT_ENTRADA")].SetAsDate(hoje());
    const bool tipo3 = numeracaoNota().TipoNumeracaoNota == 1 && instalacoes::contem(instalacoes::ConsumidorTipo3, ctx.FatModNf);
    notas[QStringLiteral("Tipo_Nota")].SetAsInteger(tipo3 ? 3 : 1);

    const int resultado = mostraCabecalho(numero);

    // The dialog may leave another number in the field: with 250 offered and 300 typed, 250 is
    // handed back to the counter and the document keeps 300.
    if (notas[kNumNota].AsInteger() != numero && !ajustaNumeroDigitado(numero)) {
        // The lock refused: the header is dropped and the number stays a gap.
        cancelaEdicao(notas);
        voltaALista();
        return;
    }
    // Read after the dialog, since mostraCabecalho sets type 4 itself for a transport document.
    const bool ctr = notas[QStringLiteral("Tipo_Nota")].AsInteger() == 4;
    tela_.habilitaLista(false);
    if (ctr)
        tela_.habilitaItensLista(false);
    tela_.mostraPainelCstNf(ctr);
    if (ctx.FatModNf == instalacoes::AtualizaQtdFisica)
        atualizaQtdFisica();
    QVariantMap notas3;
    // Completes the pending header and gathers the values for NOTAS3; they reach the database only
    // if the dialog was accepted.
    preencheCabecalho(notas3);

    if (resultado == QDialog::Accepted) {
        if (ctx.FatModNf == instalacoes::VendedorEditavel) {
            Cliente cli(int(notas[QStringLiteral("Cod_Clifor")].AsInteger()));
            // The seller is locked only when both conditions hold: Sistema "0" with seller 5 locks
            // it, Sistema "0" with seller 1 leaves it editable.
            tela_.habilitaVendedor(!(cli["Sistema"].AsString() == QLatin1String("0") && cli["Cod_Vend1"].AsInteger() != 1));
        }
        // On failure gravaCabecalho has already shown the message and cancelled the edits; what is
        // left is to free the list.
        if (!gravaCabecalho(notas3)) {
            tela_.habilitaLista(true);
            voltaALista();
            return;
        }
        ChaveNotaIncluida = textoChaveNota(notas);
        confereCliente();
        // Also false when the printer's reading did not release the operation, even if each client
        // check passed.
        if (OperacaoLiberada) {
            liberaDocumento();
            // Only the branch lock is closed here; the cursor stays on the new document instead of
            // returning to the saved position.
            encerra();
            return;
        }
        recusa();
    } else {
        // The number goes back before the cancel, because devolveNumero reads it from the pending
        // header row.
        RetornaNumUltimaNota();
        cancelaEdicao(notas);
        tela_.habilitaLista(true);
    }
    voltaALista();
}

int MovFaturaLogica::numeroDaImpressora()
{
    const ImpressoraNota& imp = impressoraNota();
    // With no reader installed the result is 0, which BotaoIncluirClick treats as no number and
    // stops.
    if (!imp.numeroCupom)
        return 0;
    const NumeroCupomNota lido = imp.numeroCupom();
    // A reading that is not released still returns its number: the document is entered, and
    // refused after the checks.
    if (!lido.liberada)
        OperacaoLiberada = false;
    return lido.numero;
}

bool MovFaturaLogica::escolheSerie()
{
    Contexto& ctx = contexto();
    EstadoNumeracao& num = numeracaoNota();
    // Zero is the starting point, so when the chooser is not shown the value of an earlier
    // document does not carry over.
    num.TipoNumeracaoNota = 0;
    const bool habilitaScan = fil("HabilitaNfScan").AsString() == QLatin1String("S");
    if (instalacoes::mostraEscolhaSerie(ctx.FatModNf, ctx.NomeFilialAtual, habilitaScan)) {
        TfoEscolheNota escolha;
        escolha.logica.temPermissao = temPermissao;
        if (dialogos().executa(escolha) != QDialog::Accepted) {
            // Cancelled: the list goes back to the document whose key was kept, since the caller
            // had already changed its order and filter.
            const ChaveNota& k = ChaveNotaLista;
            dm_.TNotas.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"),
                              {k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada});
            return false;
        }
    }
    // The later tests win over the earlier ones: submode "CFR" gives 6 even where the installation
    // or the clerk's choice had given 1.
    if (ctx.FatModNf == instalacoes::SempreSerieConsumidor)
        num.TipoNumeracaoNota = 1;
    if (ctx.SubModoFaturamento == QLatin1String("CFR"))
        num.TipoNumeracaoNota = 6;
    if (ctx.SubModoFaturamento == QLatin1String("CTR"))
        num.TipoNumeracaoNota = 4;
    return true;
}

int MovFaturaLogica::mostraCabecalho(int numero)
{
    // Transport documents use another form, created by its class name. If that class is not
    // registered or is not a dialog, the result is Rejected and the inclusion is undone like a
    // cancel.
    if (!cupom() && numeracaoNota().TipoNumeracaoNota == 4) {
        dm_.TNotas[QStringLiteral("Tipo_Nota")].SetAsInteger(4);
        const QString classe = QStringLiteral("TfoMovConhecTransp");
        if (!formularios().registrado(classe))
            return QDialog::Rejected;
        std::unique_ptr<QObject> o(formularios().cria(classe));
        auto* d = qobject_cast<QDialog*>(o.get());
        if (!d)
            return QDialog::Rejected;
        // The form is known here only as a QDialog, so the number is passed as a dynamic property,
        // set before the dialog runs.
        d->setProperty("NumeroConhecimentoIncluido", numero);
        return dialogos().executa(*d);
    }
    TFoIncNota dlg(dm_);
    // The dialog uses this object's password function, so a replacement given to the screen holds
    // there too.
    dlg.logica.autorizaSenha = autorizaSenha;
    dlg.logica.OperacaoLiberada = true;
    const int r = dialogos().executa(dlg);
    // Accepting is not enough: if the dialog withdrew its own go-ahead, the result becomes
    // Rejected.
    return r == QDialog::Accepted && dlg.logica.OperacaoLiberada ? r : int(QDialog::Rejected);
}

// Names the branch field that produced the number. The order matters: coupon first, then the Scan
// flag, and only then the numbering type. Giving back must use the same field the number was drawn
// from.
static QString campoContadorNota()
{
    if (cupom())
        return QStringLiteral("UltimCupom");
    const EstadoNumeracao& num = numeracaoNota();
    if (num.NumeracaoScanAtiva)
        return QStringLiteral("UltimoNumeroNfScan");
    return contadorDoModo(num.TipoNumeracaoNota, false, contexto().FatModNf).campo;
}

bool MovFaturaLogica::ajustaNumeroDigitado(int numero)
{
    // A coupon's number is the printer's: no counter produced it.
    if (cupom())
        return true;
    Table& f = filialDm();
    // If the branch is already in edit, the lock is ours and stays held for encerra to post.
    // Otherwise it is taken for this one change and released by the Post below.
    const bool segura = f.State() == dsEdit;
    if (!segura && !TravaRegistro(f, EsperaNumeracaoMs))
        return false;
    // Lowered only while no other station numbered since, so a number
    // taken in between is never given out twice.
    DevolveNumeroNota(f, campoContadorNota(), numero);
    if (!segura)
        f.Post(); // not held through the dialogs that follow
    return true;
}

void MovFaturaLogica::atualizaQtdFisica()
{
    Table& notas = dm_.TNotas;
    Banco& b = notas.banco();
    // The month is that of the entry date, as year and month: March 2024 is "202403". A product
    // with no balance row in that month gets 0 through the COALESCE.
    const QString anoMes = notas[QStringLiteral("DT_ENTRADA")].AsDate().toString(QStringLiteral("yyyyMM"));
    try {
        // The tables are ensured before the transaction opens, so that only the update itself runs
        // inside it.
        b.garanteTabela(QStringLiteral("Estproma"));
        b.garanteTabela(QStringLiteral("Sldpr"));
        Transacao tr(b);
        // Every product of the branch from one grouped read of the month's
        // balances, all deposits and sizes.
        b.executa(QStringLiteral("UPDATE Estproma SET QTD_FIS = COALESCE((SELECT SUM(s.Fisico) FROM Sldpr s "
                                 "WHERE s.Filial = Estproma.Filial AND s.Ano_Mes = ? AND s.Cod_Reduz = Estproma.Cod_Reduz), 0) "
                                 "WHERE Filial = ?"),
                  {anoMes, contexto().FilialAtual});
        tr.confirma();
    } catch (const std::exception&) {
        // As before: a product that cannot be updated keeps its quantity.
    }
}

void MovFaturaLogica::preencheCabecalho(QVariantMap& notas3)
{
    // Writes the header's defaults straight into the pending row, but puts those of NOTAS3 in the
    // map, because that row does not exist yet. The client must already be chosen, since several
    // values come from its record.
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    Table& notas = dm_.TNotas;
    auto n = [&](const char* nome) -> Field& { return notas.FieldByName(QString::fromLatin1(nome)); };
    Cliente cli(int(n("Cod_Clifor").AsInteger()));

    n("DT_EMISSAO").SetAsDate(n("DT_ENTRADA").AsDate());
    n("Est_Hist").SetAsInteger(fil("FATHISTEST").AsInteger());
    n("ESTADO").SetAsString(cli["ESTADO"].AsString());
    // Three steps, the last one winning: no carrier becomes 1, the parameter may clear it, and the
    // client's own carrier replaces either. A client with carrier 7 gets 7 even when the parameter
    // is on.
    if (n("Tr_Codigo").AsInteger() == 0)
        n("Tr_Codigo").SetAsInteger(1);
    if (parametro(QStringLiteral("IncluirNfFatSemTransporSempre")))
        n("Tr_Codigo").Clear();
    if (cli["Cod_Transp"].AsInteger() > 0)
        n("Tr_Codigo").SetAsInteger(cli["Cod_Transp"].AsInteger());

    // A single space stands for no series. The branch's own series is used only in mode "FAT" with
    // numbering type 0, and only if it is not blank.
    QString serie = QStringLiteral(" ");
    if (cupom() || ctx.SubModoFaturamento == QLatin1String("CFR")) {
        serie = QStringLiteral("CUP");
    } else if (ctx.ModoFaturamento == QLatin1String("FAT") && numeracaoNota().TipoNumeracaoNota == 0) {
        const QString s = fil(numeracaoNota().NumeracaoScanAtiva ? "SerieNfScan" : "SerieNf").AsString();
        if (!s.trimmed().isEmpty())
            serie = s;
    }
    n("SERIE").SetAsString(serie);
    n("Emitente").SetAsString(QStringLiteral("P"));

    // The branch gives the ending and the states give the thousands: "102" makes 5102 within the
    // state and 6102 outside it. Where NaturezaRevenda applies, a client that is not a reseller
    // gets 5101 or 6101 instead. Without a branch setting the nature stays 0.
    int natureza = 0;
    const QString natFilial = fil("FATNATOPER").AsString().trimmed();
    if (!natFilial.isEmpty()) {
        const bool mesmoEstado = cli["ESTADO"].AsString() == fil("FIL_ESTADO").AsString();
        if (fat == instalacoes::NaturezaRevenda && !cli["Revenda"].AsBoolean())
            natureza = mesmoEstado ? 5101 : 6101;
        else
            natureza = (mesmoEstado ? 5000 : 6000) + natFilial.toInt();
    }
    n("Nat_Oper").SetAsInteger(natureza);
    if (instalacoes::contem(instalacoes::ComplementoX, fat) && QList<int>{5101, 5102, 6101, 6102}.contains(natureza) &&
        ctx.SubModoFaturamento != QLatin1String("CFC"))
        n("COMPLNATOP").SetAsString(QStringLiteral("X"));
    // This list shares no nature with the one above, so "X" and "D" never compete for the same
    // document.
    if (QList<int>{594, 694, 5902, 6902}.contains(natureza) && instalacoes::contem(instalacoes::ComplementoD, fat))
        n("COMPLNATOP").SetAsString(QStringLiteral("D"));

    if (fil("Simples").AsBoolean() && fil("PercIcmsSimples").AsFloat() > 0)
        n("PercIcmsSimples").SetAsFloat(fil("PercIcmsSimples").AsFloat());
    n("PercPis").SetAsFloat(fil("Per_Pis").AsFloat());
    n("PercCofins").SetAsFloat(fil("Per_Cofins").AsFloat());
    n("PERC_ISSQN").SetAsFloat(fil("PERC_ISSQN").AsFloat());

    // The keys must be column names of NOTAS3, because gravaCabecalho writes each entry to the
    // field called by its key.
    notas3[QStringLiteral("PercMP135")] = fil("Perc_MP135").AsFloat();
    notas3[QStringLiteral("PercIRRF")] = fil("PERC_IRRF").AsFloat();
    notas3[QStringLiteral("FinalidadeNFe")] = 1;
    notas3[QStringLiteral("SituacaoDocSped")] = QStringLiteral("00");
    notas3[QStringLiteral("CrtFilial")] = fil("Crt_CodRegTributario").AsString();
    static const QHash<QString, QString> modelos{
        {QStringLiteral("NFC"), QStringLiteral("1")}, {QStringLiteral("CFC"), QStringLiteral("27")}, {QStringLiteral("CTR"), QStringLiteral("24")}};
    // A submode outside the table leaves ModeloNFe unset rather than writing a blank.
    if (modelos.contains(ctx.SubModoFaturamento))
        notas3[QStringLiteral("ModeloNFe")] = modelos.value(ctx.SubModoFaturamento);
    if (n("Tipo_Nota").AsInteger() == 4 && fil("Simples").AsBoolean()) {
        notas3[QStringLiteral("Csosn_Nf")] = QStringLiteral("900");
        notas3[QStringLiteral("CstIcms_NF")] = QStringLiteral("041");
        notas3[QStringLiteral("CstPis_NF")] = QStringLiteral("099");
        notas3[QStringLiteral("CstCofins_NF")] = QStringLiteral("099");
    }
}

bool MovFaturaLogica::gravaCabecalho(const QVariantMap& notas3)
{
    Table& notas = dm_.TNotas;
    notas[QStringLiteral("SISTEMA")].SetAsString(QStringLiteral("F"));
    // Header and NOTAS3 row are one transaction, confirmed only after both are posted, so a
    // failure in the second does not leave a header without its complement.
    try {
        Transacao tr(notas.banco());
        notas.Post();
        Table complemento(QStringLiteral("NOTAS3"), &notas.banco());
        complemento.Open();
        complemento.Append();
        // The key is copied from the posted header, so the two rows agree even if the clerk
        // changed number or date in the dialog.
        for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
            complemento[QString::fromLatin1(k)].SetValue(notas[QString::fromLatin1(k)].Value());
        for (auto it = notas3.begin(); it != notas3.end(); ++it)
            complemento[it.key()].SetValue(it.value());
        complemento.Post();
        tr.confirma();
        return true;
    } catch (const ErroChaveDuplicada&) {
        // An already used key gets its own message, so this handler stands before the general one.
        // Cancelling the branch too drops a counter change that was still pending.
        cancelaEdicao(notas);
        cancelaEdicao(filialDm());
        dialogos().informa(QStringLiteral("Nota Fiscal ja existe"));
    } catch (const std::exception& e) {
        cancelaEdicao(notas);
        cancelaEdicao(filialDm());
        dialogos().erro(QString::fromUtf8(e.what()));
    }
    return false;
}

void MovFaturaLogica::confereCliente()
{
    Contexto& ctx = contexto();
    Table& notas = dm_.TNotas;
    const int codigo = int(notas[QStringLiteral("Cod_Clifor")].AsInteger());
    // Orders and client 30000 go through without any of the checks below.
    if (ctx.ModoFaturamento == QLatin1String("PED") || codigo == 30000)
        return;
    Cliente cli(codigo);
    const bool liberaAtraso = instalacoes::contem(instalacoes::LiberaAtrasoComSenha, ctx.FatModNf);
    // Every check runs; a failure only clears the go-ahead.
    auto senha = [&](int c) {
        // A right password leaves the flag as it is and never sets it, so it cannot undo an
        // earlier failure.
        if (!autorizaSenha(c))
            OperacaoLiberada = false;
    };
    auto senhaAtraso = [&] {
        // Only the listed installations may overrule a delay with password 139; elsewhere the
        // delay refuses the document outright.
        if (liberaAtraso)
            senha(139);
        else
            OperacaoLiberada = false;
    };

    const int conceito = int(cli["Cod_Conc"].AsInteger());
    if (conceito != 0) {
        Table conc(QStringLiteral("CONCEITO"));
        conc.Open();
        // Compared without outer spaces and in capitals, so " Ruim " counts too. A code missing
        // from CONCEITO passes this check.
        if (conc.FindKey({conceito}) && conc[QStringLiteral("DESC_CONC")].AsString().trimmed().toUpper() == QLatin1String("RUIM")) {
            dialogos().erro(QStringLiteral("CONCEITO DO CLIENTE NÃO PERMITE FATURAMENTO"));
            senha(108);
        }
    }
    // Branches that do not control credit stop here, which skips the expiry, balance and delay
    // checks together.
    if (fil("FATLIMCRED").AsString() != QLatin1String("S"))
        return;

    const QDate validade = cli["DT_VALCONC"].AsDate();
    // The day of expiry itself still passes: a limit valid until 10 March fails from 11 March on.
    // An empty date is not valid and skips the check.
    if (validade.isValid() && validade < hoje()) {
        dialogos().erro(QStringLiteral("DATA DO LIMITE DE CREDITO VENCIDO"));
        senhaAtraso();
    }

    const std::optional<Moeda> saldo = SaldoLimiteCredito(codigo, int(notas[kNumNota].AsInteger()));
    if (!saldo) {
        // Unreadable balance: the check fails, never passes as zero.
        OperacaoLiberada = false;
    } else {
        CreditoUtilizadoCliente = *saldo;
        // Reaching the limit is allowed: with a limit of 1000.00, a balance of 1000.00 passes and
        // 1000.01 asks for password 13. The limit is turned into Moeda so that both sides compare
        // as money.
        if (*saldo > Moeda::deDouble(cli["LIMITCRED"].AsFloat())) {
            dialogos().informa(QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO"));
            senha(13);
        }
    }

    const QString modo = fil("FATDIASATR").AsString();
    // Any other setting turns the delay check off.
    if (modo == QLatin1String("D") || modo == QLatin1String("M")) {
        const std::optional<int> dias = DiasAtrasoCliente(codigo, modo, hoje());
        // As with the balance, an unreadable delay refuses the document. Otherwise the maximum
        // itself passes: with MAXDIASATR at 30, 30 days pass and 31 do not.
        if (!dias) {
            OperacaoLiberada = false;
        } else if (*dias > cli["MAXDIASATR"].AsInteger()) {
            dialogos().informa(QStringLiteral("Cliente com excesso de dias em aberto: ") + QString::number(*dias));
            senhaAtraso();
        }
    }
}

void MovFaturaLogica::liberaDocumento()
{
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    Table& notas = dm_.TNotas;
    // The header was posted, so it has to be locked again to take the values below. They are left
    // in the open edit; nothing here posts them.
    if (!TravaRegistro(notas))
        return;
    const int codigo = int(notas[QStringLiteral("Cod_Clifor")].AsInteger());
    Cliente cli(codigo);

    const QString uf = cli["ESTADO"].AsString();
    Table estado(QStringLiteral("Estado"));
    estado.Open();
    // An unknown state is reported but does not stop the release; PERC_ICMS then keeps the value
    // it had.
    if (!estado.FindKey({uf})) {
        dialogos().mostra(QStringLiteral("Estado não cadastrado:") + uf);
        dialogos().mostra(QStringLiteral("Cliente codigo:") + QString::number(codigo));
    } else {
        const double aliquota = estado[QStringLiteral("Icms_Sai")].AsFloat();
        notas[QStringLiteral("PERC_ICMS")].SetAsFloat(aliquota);
        // A zero rate is worth a warning only when the branch is not under Simples.
        if (aliquota == 0 && !fil("Simples").AsBoolean())
            dialogos().mostra(QStringLiteral("Aliquota de icms do estado zerada"));
    }

    const int vendedor = int(cli["Cod_Vend1"].AsInteger());
    notas[QStringLiteral("Cod_Vend1")].SetAsInteger(vendedor);
    tela_.mostraVendedor(vendedor);

    // Replaces the nature chosen by preencheCabecalho for client 30000, except in the
    // installations that keep it.
    if (!instalacoes::contem(instalacoes::ConsumidorMantemNatureza, fat) && codigo == 30000)
        notas[QStringLiteral("Nat_Oper")].SetAsInteger(5403);

    // The branch's history holds unless the numbering is type 1; then the first matching rule
    // wins, and with no match it still holds.
    int historico = int(fil("FATHISTEST").AsInteger());
    if (numeracaoNota().TipoNumeracaoNota == 1) {
        if (instalacoes::contem(instalacoes::HistoricoConsumidor4, fat))
            historico = 4;
        else if (fat == instalacoes::HistoricoConsumidorDaFilial)
            historico = int(fil("Est_Hist").AsInteger());
        else if (instalacoes::contem(instalacoes::HistoricoConsumidor61, fat))
            historico = 61;
    }
    notas[QStringLiteral("Est_Hist")].SetAsInteger(historico);

    tela_.abasDoDocumento(notas[QStringLiteral("Tipo_Nota")].AsInteger() == 4);
    // Skipped for the installation that recalculated the physical quantities during this same
    // inclusion.
    if (fat != instalacoes::AtualizaQtdFisica)
        saldosBeneficiamento();
}

void MovFaturaLogica::recusa()
{
    Table& f = filialDm();
    Table& notas = dm_.TNotas;
    // A held counter goes back by the cancel itself.
    cancelaEdicao(f);
    // The lock and its questions before the writes; then the number and the
    // header go together.
    const bool travada = travaFilialParaRetorno();
    try {
        Transacao tr(notas.banco());
        // If the lock was refused twice the header is still deleted, and its number stays used.
        if (travada) {
            // The number is read from the header row, so it must go back before the Delete below
            // removes that row.
            devolveNumero();
            f.Post();
        }
        notas.Delete();
        tr.confirma();
    } catch (const std::exception& e) {
        // Without this the branch would stay in edit after a failure, which other methods would
        // read as the lock being held.
        cancelaEdicao(f);
        dialogos().erro(QString::fromUtf8(e.what()));
    }
    tela_.habilitaLista(true);
}

void MovFaturaLogica::saldosBeneficiamento()
{
    // Recalculates the open balances of the client's Benef origins from the item quantities, so a
    // wrong stored balance is replaced rather than adjusted. Only origins whose stored balance is
    // above zero are read, so one already at zero is not reopened.
    Table& notas = dm_.TNotas;
    Banco& b = notas.banco();
    const int filial = contexto().FilialAtual;
    const int cliente = int(notas[QStringLiteral("Cod_Clifor")].AsInteger());
    try {
        for (const char* t : {"Benef", "Notai"})
            b.garanteTabela(QString::fromLatin1(t));
        // Each open origin with the quantities its links already returned,
        // in one grouped read.
        QSqlQuery q = b.executa(QStringLiteral(
            "SELECT B.OCodClifor, B.ONum_Nota, B.OTipo_Nota, B.OData_Ent, B.ONum_Item, COALESCE(B.DCodClifor, 0), "
            "MAX(I.QUANTIDADE), MAX(I.Quantidade2), COUNT(L.Filial), "
            // A link settles its own quantity (a picker may split a line over origins).
            "COALESCE(SUM(CASE WHEN COALESCE(L.Quantidade, 0) <> 0 THEN L.Quantidade ELSE D.QUANTIDADE END), 0), "
            "COALESCE(SUM(D.Quantidade2), 0) "
            "FROM Benef B "
            "JOIN Notai I ON I.Filial = B.Filial AND I.Num_Nota = B.ONum_Nota AND I.Tipo_Nota = B.OTipo_Nota "
            "AND I.Cod_Clifor = B.OCodClifor AND I.DT_ENTRADA = B.OData_Ent AND I.Num_Item = B.ONum_Item "
            "LEFT JOIN Benef L ON L.Filial = B.Filial AND L.OCodClifor = B.OCodClifor AND L.ONum_Nota = B.ONum_Nota "
            "AND L.OTipo_Nota = B.OTipo_Nota AND L.OData_Ent = B.OData_Ent AND L.ONum_Item = B.ONum_Item "
            "AND L.DCodClifor = B.OCodClifor "
            "LEFT JOIN Notai D ON D.Filial = L.Filial AND D.Num_Nota = L.DNum_Nota AND D.Tipo_Nota = L.DTipo_Nota "
            "AND D.Cod_Clifor = L.DCodClifor AND D.DT_ENTRADA = L.DData_Ent AND D.Num_Item = L.DNum_Item "
            "WHERE B.Filial = ? AND B.OCodClifor = ? AND COALESCE(B.DNum_Nota, 0) = 0 AND B.Saldo > 0 "
            "GROUP BY B.OCodClifor, B.ONum_Nota, B.OTipo_Nota, B.OData_Ent, B.ONum_Item, COALESCE(B.DCodClifor, 0) "
            "ORDER BY B.ONum_Nota, B.ONum_Item"),
            {filial, cliente});
        // One open origin as read, kept until the query is finished so that no update runs while
        // its rows are still being fetched.
        struct Origem {
            QVariantList chave;
            double saldo, saldo2;
            qint64 vinculos;
            QString texto;
        };
        std::vector<Origem> origens;
        while (q.next()) {
            const QDate data = Banco::doMotor(q.value(3), TipoCampo::Date).toDate();
            Origem o;
            // The order of these seven values must match the placeholders in the WHERE of the
            // update below.
            o.chave = {filial, q.value(0), q.value(1), q.value(2), dataMotor(b, q.value(3)), q.value(4), q.value(5)};
            // The origin's quantity less what its links returned: 100 with links of 30 and 25
            // leaves 45. The join repeats the origin's row once per link, which is why the query
            // takes its quantity with MAX and not SUM.
            o.saldo = q.value(6).toDouble() - q.value(9).toDouble();
            o.saldo2 = q.value(7).toDouble() - q.value(10).toDouble();
            o.vinculos = q.value(8).toLongLong();
            // Readable form of the key with the client repeated at the end, such as
            // "1-77-250-1-05/03/2024-3-77".
            o.texto = QStringList{QString::number(filial), q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  data.toString(QStringLiteral("dd/MM/yyyy")), q.value(4).toString(), q.value(0).toString()}
                          .join(QLatin1Char('-'));
            origens.push_back(o);
        }
        q.finish();
        const bool detalhado = contexto().FatModNf == instalacoes::BeneficiamentoDetalhado;
        Transacao tr(b);
        for (const Origem& o : origens) {
            QVariantList v{o.saldo, o.saldo2};
            QString extra;
            // The two extra columns stand between the balances and the WHERE in the SQL, so their
            // values must be added before the key is.
            if (detalhado) {
                extra = QStringLiteral(", Localizacao = ?, Observacao = ?");
                v << QString::number(o.vinculos) << o.texto;
            }
            v += o.chave;
            b.executa(QStringLiteral("UPDATE Benef SET Saldo = ?, Saldo2 = ?%1 WHERE Filial = ? AND OCodClifor = ? "
                                     "AND ONum_Nota = ? AND OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? "
                                     "AND COALESCE(DCodClifor, 0) = ? AND COALESCE(DNum_Nota, 0) = 0")
                          .arg(extra),
                      v);
        }
        tr.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
}

// ---- number given back -------------------------------------------------------------

bool MovFaturaLogica::travaFilialParaRetorno()
{
    Table& f = filialDm();
    // In edit the lock is already ours; asking for it again is not needed.
    if (f.State() == dsEdit)
        return true;
    if (TravaRegistro(f, EsperaNumeracaoMs))
        return true;
    // The notice gives the other station time to finish, then one more attempt is made. The caller
    // must handle a false result, in which case no number may be given back.
    dialogos().avisa(QStringLiteral(
        "É necessário voltar a numeração, mas mais alguem está incluindo notas. Na tela a seguir, clique em ok até que "
        "o sistema consiga acertar a numeração das notas fiscais!"));
    return TravaRegistro(f, EsperaNumeracaoMs);
}

void MovFaturaLogica::devolveNumero()
{
    // Only changes the branch row in edit; the caller must hold the lock before and post it after.
    DevolveNumeroNota(filialDm(), campoContadorNota(), int(dm_.TNotas[kNumNota].AsInteger()));
}

void MovFaturaLogica::RetornaNumUltimaNota()
{
    // Without the lock the counter is left alone and the unused number stays a gap.
    if (!travaFilialParaRetorno())
        return;
    devolveNumero();
    if (!GravaRegistro(filialDm()))
        cancelaEdicao(filialDm());
}

void MovFaturaLogica::encerra()
{
    Table& f = filialDm();
    // Closes a lock still held from the numbering. If the save fails the edit is cancelled, so the
    // branch does not stay locked after the inclusion.
    if (f.State() == dsEdit && !GravaRegistro(f))
        cancelaEdicao(f);
}

} // namespace krav
