/*
 * Gathers what the fiscal printer needs to close a coupon after the invoice is saved, and opens
 * the receivable screens that follow. The callback installed by `registraFechamentoCupomNota`
 * takes the document's key from the current header row, reads header, client, items and
 * receivables back from the database, adds the in-memory totals and the dialog callbacks, and
 * passes it all to `fechaCupom`. The screens are created by class name through the form registry
 * and filled by child object name, so their classes are not needed here. Presets therefore travel
 * as plain name-to-value maps.
 */
#include "invoicing/cupom/fechamento_cupom_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/campo_moeda.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/totais_nota.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace krav {

namespace {

// Pads with zeros on the left but never cuts: 42 in six places gives "000042", while 1234567 in
// six places keeps its seven digits.
QString digitos(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0')); }

/// Fixed notation with two decimals after rounding to seven significant
/// digits, decimal comma.
QString valorSeteDigitos(Moeda v)
{
    double d = v.paraDouble();
    // Zero has no logarithm, so it goes straight to the formatting.
    if (d != 0) {
        // Number of digits before the decimal point: 123456.78 has a logarithm of about 5.09,
        // which gives 6.
        const int ordem = int(std::floor(std::log10(std::fabs(d)))) + 1;
        // Up to five integer digits, two decimals fit within seven digits and nothing is lost.
        // With six, the scale is 10, so 123456.78 becomes 123456.8 and prints as "123456,80".
        if (ordem > 5) {
            const double escala = std::pow(10.0, 7 - ordem);
            d = std::round(d * escala) / escala;
        }
    }
    return QString::number(d, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// The receivable number breaks ties between equal due dates, so the texts list them in a steady
// order. A document without receivables gives an empty vector, and both texts built from it are
// then empty.
std::vector<ParcelaCupom> ParcelasCupom(Banco& b, int filial, const QString& sistema, int cliente, int numNota,
                                        const QDate& entrada)
{
    b.garanteTabela(QStringLiteral("Duplicat"));
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT DATA_VEN, TIPO_VCTO, VALOR FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND "
                       "Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? ORDER BY DATA_VEN, DUPLICATA"),
        {filial, sistema, cliente, b.paraMotor(entrada, TipoCampo::Date), numNota});
    std::vector<ParcelaCupom> r;
    while (q.next())
        r.push_back({q.value(0).toDate(), q.value(1).toString(), Moeda::deDouble(q.value(2).toDouble())});
    return r;
}

QString TextoParcelasNota(const std::vector<ParcelaCupom>& parcelas)
{
    QString t;
    for (const ParcelaCupom& p : parcelas) {
        // The date is printed for every type other than "P" and "A". A receivable of 150.50 due on
        // 10 March 2024 gives "10/03/24  150,50   "; the blanks after the last one stay.
        const QString data = p.tipoVcto == QLatin1String("P")   ? QStringLiteral("APRESENT")
                             : p.tipoVcto == QLatin1String("A") ? QStringLiteral("A VISTA")
                                                                : p.vencimento.toString(QStringLiteral("dd/MM/yy"));
        t += data + QStringLiteral("  ") + valorSeteDigitos(p.valor) + QStringLiteral("   ");
    }
    return t;
}

QString MontaLinhaVencimentos(const std::vector<ParcelaCupom>& parcelas)
{
    // A fixed locale keeps the separators independent of the station's settings. Padding only
    // fills up to seven places: 5 becomes "5,00" after three blanks, while 1234.5 becomes
    // "1.234,50", eight characters, and is left whole. Unlike the closing text, this line prints
    // the due date whatever the receivable's type.
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QString t;
    for (const ParcelaCupom& p : parcelas)
        t += p.vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
             brasil.toString(p.valor.paraDouble(), 'f', 2).rightJustified(7, QLatin1Char(' ')) + QStringLiteral("  ");
    return t;
}

// Fills only what the database holds. The installation number, the tax totals, the plate and the
// callbacks are left for the caller to add. Without a header row the items and the instalment text
// are still read.
FechamentoCupom LeFechamentoCupom(Banco& b, const DocumentoCupom& d)
{
    for (const char* t : {"Notas", "Notai", "Clifor", "Vendedor", "Filial", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
    FechamentoCupom f;
    f.numNota = d.numNota;
    f.codClifor = d.codClifor;
    const QVariant data = b.paraMotor(d.dtEntrada, TipoCampo::Date);
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT n.VLR_NOTA, n.Cod_Vend1, n.QT_VOLUME, n.ESPEC_VOLU, n.MARCA, n.PESO_BRUT, n.PESO_LIQUI, "
                       "c.NOME, c.CGC, c.INSC_EST, c.ENDERECO, c.NUMERO, c.COD_CEPEND, c.BAIRRO, c.CIDADE, c.ESTADO, "
                       "v.Nome_Vende, f.FIL_CIDADE FROM Notas n "
                       "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                       "LEFT JOIN Vendedor v ON v.Filial = n.Filial AND v.Cod_Vende = n.Cod_Vend1 "
                       "LEFT JOIN Filial f ON f.Filial = n.Filial "
                       "WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND "
                       "n.DT_ENTRADA = ?"),
        {d.filial, d.numNota, d.tipoNota, d.codClifor, data});
    if (q.next()) {
        // `c` advances one column per read, so the order below is that of the SELECT list. The
        // postal code comes before the district here, whereas the remote coupon's query has it
        // after the state; the two lists are not interchangeable.
        int c = 0;
        auto texto = [&] { return q.value(c++).toString(); };
        f.vlrNota = Moeda::deDouble(q.value(c++).toDouble());
        const int vendedor = q.value(c++).toInt();
        // A missing seller, null or 0, becomes empty text instead of "0".
        f.codVend1 = vendedor != 0 ? QString::number(vendedor) : QString();
        f.qtVolume = texto();
        f.especVolu = texto();
        f.marca = texto();
        f.pesoBrut = texto();
        f.pesoLiqui = texto();
        DestinatarioCupom& r = f.destinatario;
        r.nome = texto();
        r.cgc = texto();
        r.inscEst = texto();
        r.endereco = texto();
        r.numero = texto();
        r.cep = texto();
        r.bairro = texto();
        r.cidade = texto();
        r.estado = texto();
        f.nomeVendedor = texto();
        f.filCidade = texto();
    }
    QSqlQuery i = b.executaPreparada(
        QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, p.UNID_PAD, i.ALIQ_ICMS, i.QUANTIDADE, "
                       "i.PRECO_UNIT, i.BT_ICMS, i.BI_ICMS, i.BO_ICMS FROM Notai i "
                       "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                       "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
                       "i.DT_ENTRADA = ? ORDER BY i.Num_Item"),
        {d.filial, d.numNota, d.tipoNota, d.codClifor, data});
    auto m = [&](int c) { return Moeda::deDouble(i.value(c).toDouble()); };
    // The rate goes as text with a decimal comma, such as "17,00". The last value is the sum of
    // the three base columns, where a null counts as zero.
    while (i.next())
        f.itens.push_back({i.value(0).toInt(), i.value(1).toInt(), i.value(2).toString(), i.value(3).toString(),
                           QString::number(i.value(4).toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')),
                           m(5), m(6), m(7) + m(8) + m(9)});
    f.textoParcelas =
        TextoParcelasNota(ParcelasCupom(b, d.filial, d.sistemaDuplicata, d.codClifor, d.numNota, d.dtEntrada));
    return f;
}

QObject* CriaTelaRegistrada(const QString& classe, const QVariantMap& valores)
{
    if (!formularios().registrado(classe))
        return nullptr;
    QObject* tela = formularios().cria(classe);
    if (!tela)
        return nullptr;
    // The map iterates in key order, not in the order the presets were inserted, so a screen
    // cannot count on one box being filled before another.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        // The kind of child decides how the value is read: text for a line edit, index for a combo
        // box, checked state for a button. A name that matches none of these, or no child at all,
        // becomes a property of the screen itself; this is how a screen can receive values it has
        // no box for.
        QObject* filho = tela->findChild<QObject*>(it.key());
        if (auto* e = qobject_cast<QLineEdit*>(filho))
            e->setText(it.value().toString());
        else if (auto* c = qobject_cast<QComboBox*>(filho))
            c->setCurrentIndex(it.value().toInt());
        else if (auto* bt = qobject_cast<QAbstractButton*>(filho))
            bt->setChecked(it.value().toBool());
        else
            tela->setProperty(it.key().toLatin1().constData(), it.value());
    }
    return tela;
}

bool AbreTelaRegistrada(const QString& classe, const QVariantMap& valores, const std::function<void(QObject&)>& depois)
{
    // Owns the screen until the function returns, so `depois` must copy what it needs and keep no
    // reference to it.
    std::unique_ptr<QObject> tela(CriaTelaRegistrada(classe, valores));
    if (!tela)
        return false;
    // A registered object that is not a dialog is not shown, yet `depois` still runs on it and the
    // result is true.
    if (auto* d = qobject_cast<QDialog*>(tela.get()))
        dialogos().executa(*d);
    if (depois)
        depois(*tela);
    return true;
}

QVariantMap presetsTelaReceber(bool boleto, int codClifor, int numNota, const QDate& dtEntrada, const QString& docFinal)
{
    const QString data = dtEntrada.toString(QStringLiteral("dd/MM/yyyy"));
    const QString cliente = digitos(codClifor, 6);
    const QString nota = digitos(numNota, 7);
    // Both ends of the date, client and number ranges come from the same invoice. The suffix on
    // the upper number admits receivables that add letters to it: in text order "0001234A" lies
    // between "0001234" and "0001234zzzz".
    QVariantMap v{{QStringLiteral("meEmissaoIni"), data},
                  {QStringLiteral("meEmissaoFim"), data},
                  {QStringLiteral("meCodigoInicial"), cliente},
                  {QStringLiteral("meCodigoFinal"), cliente},
                  {QStringLiteral("meDupliInicial"), nota},
                  {QStringLiteral("meDupliFinal"), nota + QStringLiteral("zzzz")},
                  {QStringLiteral("meDocInicial"), QStringLiteral("0")},
                  {QStringLiteral("meDocFinal"), docFinal},
                  {QStringLiteral("meBancoIni"), QStringLiteral("0")},
                  {QStringLiteral("meBancoFim"), QStringLiteral("99999999")}};
    if (boleto) {
        // The slip screen also takes a due-date range. It spans 365 days, not a calendar year:
        // 10/01/2024 ends at 09/01/2025.
        v.insert(QStringLiteral("MaskEdit2"), data);
        v.insert(QStringLiteral("MaskEdit3"), dtEntrada.addDays(365).toString(QStringLiteral("dd/MM/yyyy")));
    }
    return v;
}

void EscolheImpressaoReceber(int fatModNf, int numNota, const QDate& dtEntrada, const PresetsTelasReceber& presets)
{
    // The receipt is the default, and stays so when the chooser is not registered, because the
    // callback that could change it is then not run.
    QString seguinte = QStringLiteral("TfoEmiteRecibo");
    QVariantMap valores;
    // The choice is kept in the two locals because the chooser is already freed when the next
    // screen opens. Capturing them by reference works since the callback runs before this call
    // returns.
    AbreTelaRegistrada(QStringLiteral("TfoEscolheDupBole"), presets.escolha,
                       [&](QObject& tela) {
                           // A button that the screen lacks counts as not checked.
                           auto marcado = [&](const char* nome) {
                               auto* b = tela.findChild<QAbstractButton*>(QString::fromLatin1(nome));
                               return b && b->isChecked();
                           };
                           if (marcado("RadioButton1")) {
                               seguinte = QStringLiteral("TfoEmiteBoleto");
                               valores = presets.boleto;
                               // A list index, not a bank code. It is added to the local copy, so
                               // the caller's presets stay as they were.
                               valores.insert(QStringLiteral("cbBanco"), 5);
                           } else if (marcado("RadioButton2")) {
                               seguinte = QStringLiteral("TfoEmiteDuplicata");
                               valores = presets.duplicata;
                           } else if (fatModNf == 47) {
                               // Reached only for the receipt. Invoice 1234 of 10 March 2024 gives
                               // "DOCUMENTO NR. 0001234 DE 10/03/2024".
                               valores.insert(QStringLiteral("edRefPagto1"),
                                              QStringLiteral("DOCUMENTO NR. ") + digitos(numNota, 7) + QStringLiteral(" DE ")
                                                  + dtEntrada.toString(QStringLiteral("dd/MM/yyyy")));
                           }
                       });
    AbreTelaRegistrada(seguinte, valores);
}

void TelasDuplicatasCupom(int fatModNf, int modeloNf, int codClifor, int numNota, const QDate& dtEntrada, Moeda vlrNota)
{
    // This test looks at the installation and the next at the invoice model, so one save can open
    // both, the slip screen first. Each call is modal and returns before the next begins.
    if (fatModNf == 19) {
        QVariantMap boleto = presetsTelaReceber(true, codClifor, numNota, dtEntrada, QStringLiteral("999999"));
        boleto.insert(QStringLiteral("cbBanco"), 6);
        AbreTelaRegistrada(QStringLiteral("TfoEmiteBoleto"), boleto);
    }
    // Model 47: the print chooser, its note screen on this invoice's receivables.
    if (modeloNf == 47)
        EscolheImpressaoReceber(
            fatModNf, numNota, dtEntrada,
            {{{QStringLiteral("Cod_Clifor"), codClifor}, {QStringLiteral("Vlr_Nota"), vlrNota.paraDouble()}},
             presetsTelaReceber(false, codClifor, numNota, dtEntrada, QStringLiteral("999999")),
             {}});
}

DocumentoCupom DocumentoCupomAtual(MovFaturaLogica& l)
{
    // The values are matched to the members of `DocumentoCupom` by position, so its fields and
    // this list must change together. The table must still stand on the saved document's row.
    Table& n = l.moduloMovimento().TNotas;
    return {int(n[QStringLiteral("Filial")].AsInteger()),    int(n[QStringLiteral("Num_Nota")].AsInteger()),
            int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
            int(n[QStringLiteral("Cod_Vend1")].AsInteger()), n[QStringLiteral("DT_ENTRADA")].AsDate(),
            l.SistemaDuplicata};
}

// Leaves its result in the member the remote coupon's header takes its line from, so it has to be
// called before that member is read.
void MovFaturaLogica::MontaLinhaVencimentosCupom()
{
    const DocumentoCupom d = DocumentoCupomAtual(*this);
    LinhaVencimentosCupom = MontaLinhaVencimentos(
        ParcelasCupom(dm_.TNotas.banco(), d.filial, d.sistemaDuplicata, d.codClifor, d.numNota, d.dtEntrada));
}

// Reads the receivables anew at each call and keeps nothing.
QString MovFaturaLogica::MontaTextoParcelasCupom()
{
    const DocumentoCupom d = DocumentoCupomAtual(*this);
    return TextoParcelasNota(
        ParcelasCupom(dm_.TNotas.banco(), d.filial, d.sistemaDuplicata, d.codClifor, d.numNota, d.dtEntrada));
}

void registraFechamentoCupomNota()
{
    etapasGravacaoNota().FechamentoCupom.depois = [](MovFaturaLogica& l) {
        const Contexto& ctx = contexto();
        // Outside coupon mode neither the closing nor the receivable screens apply.
        if (ctx.ModoFaturamento != QLatin1String("CUP"))
            return;
        Table& n = l.moduloMovimento().TNotas;
        const DocumentoCupom d = DocumentoCupomAtual(l);
        Banco& b = n.banco();
        FechamentoCupom f = LeFechamentoCupom(b, d);
        // Only a newly included invoice has a coupon to close. The second test matters because
        // calling an empty `std::function` throws.
        if (l.ModoEdicaoNota == QLatin1String("I") && impressoraNota().fechaCupom) {
            const TotaisNota& t = totaisNota();
            f.fatModNf = ctx.FatModNf;
            f.valorNota = t.ValorNota;
            f.baseIcmsTributada = t.BaseIcmsTributada;
            f.valorIcms = t.ValorIcms;
            f.placaTransportadora = dialogosNota().transporte.valor(QStringLiteral("EPlacaVeiculo"));
            b.garanteTabela(QStringLiteral("Transpor"));
            // Read before the closing starts, so the callback below carries the plate as a value.
            // A carrier that is not found gives empty text.
            const QString placaCadastro =
                b.escalar(QStringLiteral("SELECT Tr_Placa FROM Transpor WHERE Tr_Codigo = ?"),
                          {n[QStringLiteral("Tr_Codigo")].AsInteger()})
                    .toString();
            // The dialog has to be shown first, since the line is asked of it afterwards.
            f.linhaPlacaKilo = [placaCadastro] {
                dialogosNota().mostraPlacaKilo(placaCadastro);
                return dialogosNota().linhaPlacaKilo();
            };
            // The callback is stored inside `f` itself, so it holds its own copies and stays valid
            // if the structure is copied.
            const DestinatarioCupom cadastro = f.destinatario;
            const int cliente = d.codClifor;
            f.confirmaDestinatario = [cadastro, cliente] {
                return dialogosNota().confirmaDestinatario(cadastro, cliente == 30000);
            };
            f.formaPagamento = [](Moeda total) { return dialogosNota().mostraFechamentoBematech(total); };
            impressoraNota().fechaCupom(f);
            CupomEncerrado();
        }
        // Takes the total that `LeFechamentoCupom` read from the database, which is there even
        // when the closing block was skipped.
        TelasDuplicatasCupom(ctx.FatModNf, ctx.ModeloNF, d.codClifor, d.numNota, d.dtEntrada, f.vlrNota);
    };
}

} // namespace krav
