/*
 * Plays several fiscal-printer models with one simulated printer whose state lives in a JSON file
 * and whose paper is a text file, so the calling code can run without a device. A call goes
 * through `forcada`, which logs it, re-reads the state and may answer with a planted result; after
 * that the call hands the work to shared helpers and turns their true or false into the return
 * codes of its model. The helpers change `e_`, save it with `grava` and then print finished
 * documents with `imprime`. Coupon, management report and linked receipt exclude one another,
 * which lets them share the single text buffer `e_.texto`.
 */
#include "pos/impressora_simulada.h"

#include "core/caminhos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QJsonObject>
#include <QSaveFile>

namespace krav {

namespace {

// Frames the raw commands: FormataTX expects it at both ends, EnviaComando only at the start. The
// call log shows it as "<ESC>".
const QChar kEsc(0x1B);

// Cents as the tape shows them: "1.234,50".
QString centavos(qint64 c)
{
    // The locale is fixed here so that the tape looks the same whatever the regional settings of
    // the machine are.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(c) / 100.0, 'f', 2);
}

// Writes `texto` into `buf` from the 1-based position `pos`, growing the
// buffer with blanks when it is too short.
void poe(QString& buf, int pos, const QString& texto)
{
    // Last column the text will occupy, counted from 1: four digits at position 14 end at 17, so a
    // two-character buffer is padded to 17 before the write.
    const int fim = pos - 1 + int(texto.size());
    if (buf.size() < fim)
        buf = buf.leftJustified(fim, QLatin1Char(' '));
    // Replaces as many characters as it writes, so columns filled earlier to the right keep their
    // place.
    buf.replace(pos - 1, texto.size(), texto);
}

// Fills a caller's buffer from the left without changing its length.
void preenche(QString& buf, const QString& texto)
{
    // The caller decides the reply's size by the length of the buffer it passes: longer text is
    // cut, shorter text leaves the rest of the buffer as it was, and an empty buffer receives
    // nothing. Ten blanks filled with "000123" become "000123" and four blanks.
    const int n = int(buf.size());
    buf.replace(0, qMin<qsizetype>(n, texto.size()), texto.left(n));
    buf.truncate(n);
}

// Pads with zeros on the left but never cuts: 42 in width 6 gives "000042", while a number with
// more digits than the width comes out longer than its column.
QString num(qint64 v, int largura) { return QString::number(v).rightJustified(largura, QLatin1Char('0')); }

// Cuts or pads to exactly `largura` characters, which the fixed-column tables need for the entries
// after this one to stay aligned.
QString ajusta(const QString& t, int largura) { return t.left(largura).leftJustified(largura, QLatin1Char(' ')); }

// The keys must stay the same as those read in `deJson`. A key renamed on one side only raises no
// error: the field just comes back with its default at the next load.
QJsonObject paraJson(const EstadoSimulado& e)
{
    QJsonObject o;
    o["ligada"] = e.ligada;
    o["st1Extra"] = e.st1Extra;
    o["cupomAberto"] = e.cupomAberto;
    o["cupomEmFechamento"] = e.cupomEmFechamento;
    o["relatorioAberto"] = e.relatorioAberto;
    o["vinculadoAberto"] = e.vinculadoAberto;
    o["ultimoECupom"] = e.ultimoECupom;
    QJsonArray itens;
    for (const auto& i : e.itens)
        itens.append(QJsonObject{{"codigo", i.codigo},
                                 {"descricao", i.descricao},
                                 {"aliquota", i.aliquota},
                                 {"quantidade", i.quantidadeMilesimos},
                                 {"preco", i.precoCentavos},
                                 {"desconto", i.descontoCentavos},
                                 {"cancelado", i.cancelado}});
    o["itens"] = itens;
    QJsonArray pags;
    for (const auto& [f, v] : e.pagamentos)
        pags.append(QJsonObject{{"forma", f}, {"valor", v}});
    o["pagamentos"] = pags;
    o["coo"] = e.coo;
    o["crz"] = e.crz;
    o["leiturasX"] = e.leiturasX;
    o["cuponsCancelados"] = e.cuponsCancelados;
    QJsonArray reds;
    for (const auto& r : e.reducoes)
        reds.append(QJsonObject{{"numero", r.numero}, {"momento", r.momento}});
    o["reducoes"] = reds;
    QJsonArray aliqs;
    for (const auto& a : e.aliquotas)
        aliqs.append(QJsonObject{{"taxa", a.taxa}, {"iss", a.iss}});
    o["aliquotas"] = aliqs;
    o["formas"] = QJsonArray::fromStringList(e.formas);
    o["retornoEpson"] = e.retornoEpson;
    o["texto"] = QJsonArray::fromStringList(e.texto);
    return o;
}

// Counterpart of `paraJson`. Missing keys are tolerated and read as zero, false or empty, except
// `ligada`, so a hand-written file may hold just the fields it cares about.
EstadoSimulado deJson(const QJsonObject& o)
{
    EstadoSimulado e;
    // Defaults to true, so an empty object, or a file that does not parse, still gives a printer
    // that is switched on.
    e.ligada = o["ligada"].toBool(true);
    e.st1Extra = o["st1Extra"].toInt();
    e.cupomAberto = o["cupomAberto"].toBool();
    e.cupomEmFechamento = o["cupomEmFechamento"].toBool();
    e.relatorioAberto = o["relatorioAberto"].toBool();
    e.vinculadoAberto = o["vinculadoAberto"].toBool();
    e.ultimoECupom = o["ultimoECupom"].toBool();
    for (const auto& v : o["itens"].toArray()) {
        const QJsonObject i = v.toObject();
        // Filled by position, so this order must follow the members of `Item`: code, description,
        // rate, thousandths, price in cents, discount in cents, cancelled. The `vendeItem` calls
        // further down rely on the same order.
        e.itens.append({i["codigo"].toString(), i["descricao"].toString(), i["aliquota"].toString(),
                        i["quantidade"].toInteger(), i["preco"].toInteger(), i["desconto"].toInteger(),
                        i["cancelado"].toBool()});
    }
    for (const auto& v : o["pagamentos"].toArray())
        e.pagamentos.append({v.toObject()["forma"].toString(), v.toObject()["valor"].toInteger()});
    e.coo = o["coo"].toInt();
    e.crz = o["crz"].toInt();
    e.leiturasX = o["leiturasX"].toInt();
    e.cuponsCancelados = o["cuponsCancelados"].toInt();
    for (const auto& v : o["reducoes"].toArray())
        e.reducoes.append({v.toObject()["numero"].toInt(), v.toObject()["momento"].toString()});
    for (const auto& v : o["aliquotas"].toArray())
        e.aliquotas.append({v.toObject()["taxa"].toString(), v.toObject()["iss"].toBool()});
    for (const auto& v : o["formas"].toArray())
        e.formas.append(v.toString());
    e.retornoEpson = o["retornoEpson"].toInt();
    for (const auto& v : o["texto"].toArray())
        e.texto.append(v.toString());
    return e;
}

// EPSON return codes the simulator answers with.
constexpr int kEpsonEstadoInvalido = 0x0101;
// Kept apart from the code above so that closing a report or receipt that is not open can be told
// from other commands refused out of place.
constexpr int kEpsonDocumentoInvalido = 0x0102;

} // namespace

// Sums the items that are not cancelled; a cancelled item takes its discount out with it. Each
// item is rounded half up to a cent on its own before the sum: 1500 thousandths at 333 cents give
// 499500, plus 500 and divided by 1000 makes 500 cents. `fechaCupom` measures the payments against
// this value.
qint64 EstadoSimulado::totalCentavos() const
{
    qint64 t = 0;
    for (const auto& i : itens)
        if (!i.cancelado)
            t += (i.quantidadeMilesimos * i.precoCentavos + 500) / 1000 - i.descontoCentavos;
    return t;
}

// The folder is created first because the state and the tape are both written into it. Loading
// here lets a new object carry on from the documents, counters and open coupon that an earlier one
// saved.
ImpressoraSimulada::ImpressoraSimulada(const QString& pasta) : pasta_(pasta)
{
    QDir().mkpath(pasta_);
    carrega();
}

QString ImpressoraSimulada::arquivoEstado() const
{
    return caminhos::resolveSemCaixa(pasta_, QStringLiteral("ECFSIMULADA.json"));
}

QString ImpressoraSimulada::arquivoFita() const
{
    return caminhos::resolveSemCaixa(pasta_, QStringLiteral("FITA_ECF.TXT"));
}

// Appends one document to the tape: a rule of 40 dashes, title with number, time, then the lines.
// It prints `e_.coo` as it stands, so the caller must already have advanced the counter. If the
// tape cannot be opened the document is simply not printed; the state saved before is unaffected.
void ImpressoraSimulada::imprime(const QString& titulo, const QStringList& linhas)
{
    QFile f(arquivoFita());
    if (!f.open(QIODevice::Append))
        return;
    QStringList t;
    t << QString(40, QLatin1Char('-'))
      << titulo.leftJustified(21) + QStringLiteral(" COO:") + QString::number(e_.coo).rightJustified(6, QLatin1Char('0'))
      << relogio().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    t += linhas;
    f.write((t.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// Replaces `e_` completely. Without a state file the printer returns to its defaults instead of
// keeping what was in memory, so deleting the file resets the printer at the next call.
void ImpressoraSimulada::carrega()
{
    QFile f(arquivoEstado());
    if (f.open(QIODevice::ReadOnly))
        e_ = deJson(QJsonDocument::fromJson(f.readAll()).object());
    else
        e_ = EstadoSimulado();
}

// Must follow each change to `e_`, because `forcada` reloads the file at the start of the next
// call and an unsaved change would be lost there. QSaveFile writes aside and replaces the old file
// on commit, so a reader does not meet a half-written state.
void ImpressoraSimulada::grava()
{
    QSaveFile f(arquivoEstado());
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(paraJson(e_)).toJson());
        f.commit();
    }
}

// Reads the file instead of returning `e_`, so it also shows what another object working on the
// same folder has saved.
EstadoSimulado ImpressoraSimulada::estado() const
{
    QFile f(arquivoEstado());
    if (f.open(QIODevice::ReadOnly))
        return deJson(QJsonDocument::fromJson(f.readAll()).object());
    return EstadoSimulado();
}

// Loads before and saves after the callback, so the change applies to the latest saved state and
// the next library call sees it. The reference is the live `e_`, good only during the callback.
void ImpressoraSimulada::altera(const std::function<void(EstadoSimulado&)>& mudanca)
{
    carrega();
    mudanca(e_);
    grava();
}

// Plants a result for the call named `chamada`, replacing an earlier one for the same name. With
// `vezes` 2 the next two calls get it and the third runs normally; with zero or less it stays
// until `limpaFalhas`.
void ImpressoraSimulada::falha(const QString& chamada, int resultado, int vezes)
{
    falhas_[chamada] = {resultado, vezes};
}

void ImpressoraSimulada::limpaFalhas() { falhas_.clear(); }

// Common entry of the library calls, mostly through KRAV_FORCADA, which returns the planted result
// straight from the calling function. A forced call therefore changes no state and fills no output
// buffer. The reload happens whether or not a result is planted, so the code after it always works
// on the saved state.
bool ImpressoraSimulada::forcada(const QString& chamada, int& resultado)
{
    chamadas_.append(chamada);
    carrega();
    auto it = falhas_.find(chamada);
    if (it == falhas_.end())
        return false;
    // Copied out before the entry may be erased, since the erase leaves `it` invalid.
    resultado = it->resultado;
    // A positive count goes down by one per use and the entry is removed on reaching zero. A count
    // that starts at zero or below fails the first test and is never used up.
    if (it->vezes > 0 && --it->vezes == 0)
        falhas_.erase(it);
    return true;
}

// Combines the bits planted in `st1Extra` with bit 2 for an open coupon: 64 planted and a coupon
// open give 66. Bits set by `altera` thus reach the callers without hiding the real coupon state.
int ImpressoraSimulada::st1() const
{
    int v = e_.st1Extra;
    if (e_.cupomAberto)
        v |= 2;
    return v;
}

// --- Documents --------------------------------------------------------------

bool ImpressoraSimulada::abreCupom()
{
    // Only one document may be open at a time. Whether the printer is switched on is not tested
    // here; the library calls do that before they come in.
    if (e_.cupomAberto || e_.relatorioAberto || e_.vinculadoAberto)
        return false;
    e_.cupomAberto = true;
    e_.cupomEmFechamento = false;
    // Items and payments of the previous coupon stay readable after it closes and are only dropped
    // here or by a cancel.
    e_.itens.clear();
    e_.pagamentos.clear();
    e_.texto.clear();
    // From now on the previous coupon can no longer be cancelled; a cancel hits this one while it
    // is open.
    e_.ultimoECupom = false;
    // The number is taken at opening, so closing does not advance it and the tape shows the number
    // the coupon was opened with.
    ++e_.coo;
    grava();
    return true;
}

// Items are accepted only between the opening and the start of closing, and with a quantity above
// zero. The price is not checked, so an item at zero goes through.
bool ImpressoraSimulada::vendeItem(const EstadoSimulado::Item& item)
{
    if (!e_.cupomAberto || e_.cupomEmFechamento || item.quantidadeMilesimos <= 0)
        return false;
    e_.itens.append(item);
    grava();
    return true;
}

// Item numbers start at 1, in order of sale. The item is marked and stays in the list, so the
// numbers of later items do not shift; cancelling it a second time is refused.
bool ImpressoraSimulada::cancelaItem(int numero)
{
    if (!e_.cupomAberto || e_.cupomEmFechamento || numero < 1 || numero > e_.itens.size()
        || e_.itens[numero - 1].cancelado)
        return false;
    e_.itens[numero - 1].cancelado = true;
    grava();
    return true;
}

// The first payment also starts the closing, after which no item can be sold or cancelled. Further
// payments are added to the list, even with the same form.
bool ImpressoraSimulada::registraPagamento(const QString& forma, qint64 centavos)
{
    if (!e_.cupomAberto)
        return false;
    e_.cupomEmFechamento = true;
    e_.pagamentos.append({forma, centavos});
    grava();
    return true;
}

// Closes the coupon once the payments cover the total. A refusal leaves everything as it was, so
// the caller can add a payment and try again.
bool ImpressoraSimulada::fechaCupom()
{
    if (!e_.cupomAberto)
        return false;
    qint64 pago = 0;
    for (const auto& p : e_.pagamentos)
        pago += p.second;
    // More than the total is accepted. With a total of 500 cents, payments of 300 and 200 close
    // the coupon, and 300 alone is refused.
    if (pago < e_.totalCentavos())
        return false;
    e_.cupomAberto = false;
    e_.cupomEmFechamento = false;
    // Lets `cancelaCupomInterno` still undo this coupon, until a reading or another document
    // clears the flag.
    e_.ultimoECupom = true;
    // Copied before the buffer is cleared, because the message is printed as the last lines of the
    // coupon, below the payments.
    const QStringList mensagem = e_.texto;
    e_.texto.clear();
    grava();
    QStringList linhas;
    int n = 0;
    for (const auto& i : e_.itens) {
        // Counts cancelled items as well, so the numbers on the tape are the ones `cancelaItem`
        // takes.
        ++n;
        // The code and the description are filled in together in one `arg` call, so a percent sign
        // followed by a digit inside the code is not taken for a place marker.
        linhas << QStringLiteral("%1 %2 %3").arg(n, 3, 10, QLatin1Char('0')).arg(i.codigo, i.descricao.left(24));
        linhas << QStringLiteral("    %1 x %2 %3%4")
                      .arg(QString::number(i.quantidadeMilesimos / 1000.0, 'f', 3), centavos(i.precoCentavos),
                           i.aliquota, i.cancelado ? QStringLiteral(" CANCELADO") : QString());
    }
    linhas << QStringLiteral("TOTAL R$ %1").arg(centavos(e_.totalCentavos()));
    for (const auto& p : e_.pagamentos)
        linhas << QStringLiteral("%1 %2").arg(p.first.leftJustified(16), centavos(p.second));
    imprime(QStringLiteral("CUPOM FISCAL"), linhas + mensagem);
    return true;
}

// Refused when the printer is off or a document is open. The reading takes a number of its own
// and, by clearing `ultimoECupom`, ends the chance to cancel the last coupon.
bool ImpressoraSimulada::leituraXInterna()
{
    if (!e_.ligada || e_.cupomAberto || e_.relatorioAberto || e_.vinculadoAberto)
        return false;
    ++e_.leiturasX;
    ++e_.coo;
    e_.ultimoECupom = false;
    grava();
    imprime(QStringLiteral("LEITURA X"), {QStringLiteral("CRZ: %1  Cupons cancelados: %2").arg(e_.crz).arg(e_.cuponsCancelados)});
    return true;
}

bool ImpressoraSimulada::reducaoZInterna()
{
    if (!e_.ligada || e_.cupomAberto || e_.relatorioAberto || e_.vinculadoAberto)
        return false;
    // The fiscal day closed by a Z stays closed until the next day.
    const QDateTime agora = relogio();
    // Compares only the calendar date of the last reduction: one at 23:50 and the next at 00:10
    // are both accepted, while two on the same day are not. The stored text must keep this exact
    // format, or the date will not parse and the check lets the reduction pass.
    if (!e_.reducoes.isEmpty()
        && QDateTime::fromString(e_.reducoes.last().momento, QStringLiteral("dd/MM/yyyy hh:mm:ss")).date() == agora.date())
        return false;
    ++e_.crz;
    ++e_.coo;
    e_.reducoes.append({e_.crz, agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))});
    e_.ultimoECupom = false;
    grava();
    imprime(QStringLiteral("REDUCAO Z"), {QStringLiteral("CRZ: %1  Cupons cancelados: %2").arg(e_.crz).arg(e_.cuponsCancelados)});
    return true;
}

// Cancels the open coupon or, when none is open, the last closed one if nothing was issued after
// it. It also refuses while a report or receipt is open, because `abreDocumento` has cleared
// `ultimoECupom`.
bool ImpressoraSimulada::cancelaCupomInterno()
{
    if (!e_.ligada)
        return false;
    if (e_.cupomAberto) {
        e_.cupomAberto = false;
        e_.cupomEmFechamento = false;
    } else if (!e_.ultimoECupom) {
        return false;
    }
    e_.itens.clear();
    e_.pagamentos.clear();
    e_.texto.clear();
    // Keeps the same coupon from being cancelled twice.
    e_.ultimoECupom = false;
    ++e_.cuponsCancelados;
    // The cancel is a document with its own number, one above that of the coupon it cancels.
    ++e_.coo;
    grava();
    imprime(QStringLiteral("CUPOM CANCELADO"));
    return true;
}

// --- BEMAFI32 ----------------------------------------------------------------

#define KRAV_FORCADA(nome)          \
    do {                            \
        int r_;                     \
        if (forcada(nome, r_))      \
            return r_;              \
    } while (0)

// The calls of this group answer 1 for success and 0 for failure, except where noted. Arguments
// passed by reference are written only on success.
int ImpressoraSimulada::Bematech_FI_AbrePortaSerial()
{
    KRAV_FORCADA("Bematech_FI_AbrePortaSerial");
    return e_.ligada ? 1 : 0;
}
int ImpressoraSimulada::Bematech_FI_FechaPortaSerial()
{
    KRAV_FORCADA("Bematech_FI_FechaPortaSerial");
    return 1;
}
int ImpressoraSimulada::Bematech_FI_VerificaImpressoraLigada()
{
    // Answers -6 instead of 0 when the printer is off, unlike the calls around it.
    KRAV_FORCADA("Bematech_FI_VerificaImpressoraLigada");
    return e_.ligada ? 1 : -6;
}
int ImpressoraSimulada::Bematech_FI_VerificaEstadoImpressora(int& ack, int& st1v, int& st2)
{
    KRAV_FORCADA("Bematech_FI_VerificaEstadoImpressora");
    if (!e_.ligada)
        return 0;
    ack = 6;
    st1v = st1();
    st2 = 0;
    return 1;
}
// The two non-fiscal documents are reported as bits: 4 for an open management report and 2 for an
// open linked receipt. An open coupon does not show here; it is in the `st1v` of the state calls.
int ImpressoraSimulada::Bematech_FI_StatusEstendidoMFD(int& status)
{
    KRAV_FORCADA("Bematech_FI_StatusEstendidoMFD");
    if (!e_.ligada)
        return 0;
    status = (e_.relatorioAberto ? 4 : 0) | (e_.vinculadoAberto ? 2 : 0);
    return 1;
}
int ImpressoraSimulada::Bematech_FI_RetornoImpressora(int& ack, int& st1v, int& st2)
{
    KRAV_FORCADA("Bematech_FI_RetornoImpressora");
    if (!e_.ligada)
        return 0;
    ack = 6;
    st1v = st1();
    st2 = 0;
    return 1;
}
int ImpressoraSimulada::Bematech_FI_LeituraX()
{
    KRAV_FORCADA("Bematech_FI_LeituraX");
    return leituraXInterna() ? 1 : 0;
}
// The date and time are only logged; the reduction is stamped from `relogio()`. The log gets two
// entries, one with the arguments and then the plain name from `forcada`, so a search for either
// form finds the call.
int ImpressoraSimulada::Bematech_FI_ReducaoZ(const QString& data, const QString& hora)
{
    chamadas_.append(QStringLiteral("Bematech_FI_ReducaoZ(%1,%2)").arg(data, hora));
    KRAV_FORCADA("Bematech_FI_ReducaoZ");
    return reducaoZInterna() ? 1 : 0;
}
int ImpressoraSimulada::Bematech_FI_CancelaCupom()
{
    KRAV_FORCADA("Bematech_FI_CancelaCupom");
    return cancelaCupomInterno() ? 1 : 0;
}
// Gives the last number used, whether or not a coupon is open, while Daruma_FI_NumeroCupom gives
// the next one when none is. With the counter at 41 and no coupon open this one answers "000041"
// and the other "000042".
int ImpressoraSimulada::Bematech_FI_NumeroCupom(QString& numero)
{
    KRAV_FORCADA("Bematech_FI_NumeroCupom");
    if (!e_.ligada)
        return 0;
    ultimoRetornoBemafi_ = num(e_.coo, 6);
    preenche(numero, ultimoRetornoBemafi_);
    return 1;
}
// Repeats the full text of the last reply, which may have been cut in the buffer of the call that
// produced it. Answers 0 when no reply has been kept yet or the last one was empty, such as a list
// of service-tax rates with no entry.
int ImpressoraSimulada::Bematech_FI_LeArquivoRetorno(QString& buffer)
{
    KRAV_FORCADA("Bematech_FI_LeArquivoRetorno");
    if (ultimoRetornoBemafi_.isEmpty())
        return 0;
    preenche(buffer, ultimoRetornoBemafi_);
    return 1;
}
// Four digits for each rate, separated by commas: "1800" and "500" come out as "1800,0500".
int ImpressoraSimulada::Bematech_FI_RetornoAliquotas(QString& buffer)
{
    KRAV_FORCADA("Bematech_FI_RetornoAliquotas");
    if (!e_.ligada)
        return 0;
    QStringList taxas;
    for (const auto& a : e_.aliquotas)
        taxas << a.taxa.left(4).rightJustified(4, QLatin1Char('0'));
    ultimoRetornoBemafi_ = taxas.join(QLatin1Char(','));
    preenche(buffer, ultimoRetornoBemafi_);
    return 1;
}
// Lists the positions, counted from 1, of the rates marked `iss`: with the first and third marked
// the reply is "01,03". The positions refer to the order used by Bematech_FI_RetornoAliquotas.
int ImpressoraSimulada::Bematech_FI_VerificaIndiceAliquotasIss(QString& buffer)
{
    KRAV_FORCADA("Bematech_FI_VerificaIndiceAliquotasIss");
    if (!e_.ligada)
        return 0;
    QStringList iss;
    for (int k = 0; k < e_.aliquotas.size(); ++k)
        if (e_.aliquotas[k].iss)
            iss << num(k + 1, 2);
    ultimoRetornoBemafi_ = iss.join(QLatin1Char(','));
    preenche(buffer, ultimoRetornoBemafi_);
    return 1;
}
// Each form takes 58 characters, a 16-character name and 42 zeros, for at most 50 forms. The names
// have no separator, so a reader has to step by the full 58.
int ImpressoraSimulada::Bematech_FI_VerificaFormasPagamento(QString& buffer)
{
    KRAV_FORCADA("Bematech_FI_VerificaFormasPagamento");
    if (!e_.ligada)
        return 0;
    QString t;
    for (const QString& f : e_.formas.mid(0, 50))
        t += ajusta(f, 16) + QString(42, QLatin1Char('0'));
    ultimoRetornoBemafi_ = t;
    preenche(buffer, t);
    return 1;
}
int ImpressoraSimulada::Bematech_FI_FechaRelatorioGerencial()
{
    KRAV_FORCADA("Bematech_FI_FechaRelatorioGerencial");
    return fechaDocumento(e_.relatorioAberto);
}
int ImpressoraSimulada::Bematech_FI_FechaComprovanteNaoFiscalVinculado()
{
    KRAV_FORCADA("Bematech_FI_FechaComprovanteNaoFiscalVinculado");
    return fechaDocumento(e_.vinculadoAberto);
}

// `aberto` must be one of the two flags inside `e_`, not a copy: its address tells which title to
// print, and clearing it closes the document. The text gathered since the opening is taken out and
// saved as empty before it is printed.
int ImpressoraSimulada::fechaDocumento(bool& aberto)
{
    // The vendors that answer 1/0 close a report or a linked receipt alike.
    if (!e_.ligada || !aberto)
        return 0;
    const QString titulo = &aberto == &e_.relatorioAberto ? QStringLiteral("RELATORIO GERENCIAL")
                                                          : QStringLiteral("COMPROVANTE VINCULADO");
    aberto = false;
    const QStringList linhas = e_.texto;
    e_.texto.clear();
    grava();
    imprime(titulo, linhas);
    return 1;
}

// Opens a report or a linked receipt through its flag in `e_`. Like a coupon, it takes its number
// at opening and needs every other document closed; the text buffer is emptied so that nothing
// from an earlier document is printed in it.
bool ImpressoraSimulada::abreDocumento(bool& aberto)
{
    if (!e_.ligada || e_.cupomAberto || e_.relatorioAberto || e_.vinculadoAberto)
        return false;
    aberto = true;
    e_.texto.clear();
    e_.ultimoECupom = false;
    ++e_.coo;
    grava();
    return true;
}

// Splits the text into tape lines and holds them until the document closes. "A\r\nB\n" adds "A"
// and "B": the last line break ends B and does not add a blank line. "A\n\n" adds "A" and one
// blank line, and empty text adds nothing.
void ImpressoraSimulada::acrescentaTexto(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A carriage return alone ("\n\r" after a receipt line) moves no paper.
    t.remove(QLatin1Char('\r'));
    QStringList linhas = t.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    e_.texto += linhas;
    grava();
}

// Lists the reductions dated from `inicio` to `fim`, both days included, below a heading. `linhas`
// is filled for callers that want the text and is left alone on a refusal. The reading is itself a
// printed document, so it takes a number and ends the chance to cancel the last coupon; a period
// without reductions succeeds with the heading alone.
bool ImpressoraSimulada::leituraMemoria(const QDate& inicio, const QDate& fim, QStringList& linhas)
{
    if (!e_.ligada || !inicio.isValid() || !fim.isValid() || fim < inicio || e_.cupomAberto || e_.relatorioAberto ||
        e_.vinculadoAberto)
        return false;
    linhas << QStringLiteral("PERIODO: %1 A %2").arg(inicio.toString(QStringLiteral("dd/MM/yyyy")),
                                                     fim.toString(QStringLiteral("dd/MM/yyyy")));
    for (const auto& r : e_.reducoes) {
        const QDate d = QDateTime::fromString(r.momento, QStringLiteral("dd/MM/yyyy hh:mm:ss")).date();
        if (d >= inicio && d <= fim)
            linhas << QStringLiteral("CRZ %1  %2").arg(num(r.numero, 4), r.momento);
    }
    ++e_.coo;
    e_.ultimoECupom = false;
    grava();
    imprime(QStringLiteral("LEITURA MEMORIA FISCAL"), linhas);
    return true;
}

// --- Daruma ------------------------------------------------------------------

int ImpressoraSimulada::Daruma_FI_VerificaImpressoraLigada()
{
    KRAV_FORCADA("Daruma_FI_VerificaImpressoraLigada");
    // In this group the queries answer -1 when the printer is off, while the commands built on the
    // shared helpers answer 0 for any refusal, the printer being off included.
    return e_.ligada ? 1 : -1;
}
int ImpressoraSimulada::Daruma_FI_VerificaEstadoImpressora(int& ack, int& st1v, int& st2)
{
    KRAV_FORCADA("Daruma_FI_VerificaEstadoImpressora");
    if (!e_.ligada)
        return -1;
    ack = 6;
    st1v = st1();
    st2 = 0;
    return 1;
}
// Writes a single character, "1" or "0", at the start of the buffer. An empty buffer would get
// nothing, so the caller has to pass at least one character.
int ImpressoraSimulada::Daruma_FI_StatusRelatorioGerencial(QString& buffer)
{
    KRAV_FORCADA("Daruma_FI_StatusRelatorioGerencial");
    if (!e_.ligada)
        return -1;
    preenche(buffer, e_.relatorioAberto ? QStringLiteral("1") : QStringLiteral("0"));
    return 1;
}
int ImpressoraSimulada::Daruma_FI_StatusComprovanteNaoFiscalVinculado(QString& buffer)
{
    KRAV_FORCADA("Daruma_FI_StatusComprovanteNaoFiscalVinculado");
    if (!e_.ligada)
        return -1;
    preenche(buffer, e_.vinculadoAberto ? QStringLiteral("1") : QStringLiteral("0"));
    return 1;
}
int ImpressoraSimulada::Daruma_FI_LeituraX()
{
    KRAV_FORCADA("Daruma_FI_LeituraX");
    return leituraXInterna() ? 1 : 0;
}
int ImpressoraSimulada::Daruma_FI_ReducaoZ(const QString& data, const QString& hora)
{
    chamadas_.append(QStringLiteral("Daruma_FI_ReducaoZ(%1,%2)").arg(data, hora));
    KRAV_FORCADA("Daruma_FI_ReducaoZ");
    return reducaoZInterna() ? 1 : 0;
}
int ImpressoraSimulada::Daruma_FI_CancelaCupom()
{
    KRAV_FORCADA("Daruma_FI_CancelaCupom");
    return cancelaCupomInterno() ? 1 : 0;
}
int ImpressoraSimulada::Daruma_FI_NumeroCupom(QString& numero)
{
    KRAV_FORCADA("Daruma_FI_NumeroCupom");
    if (!e_.ligada)
        return -1;
    // The number of the coupon being issued, or of the one the next sale
    // will open: the till uses it as it comes.
    preenche(numero, num(e_.cupomAberto ? e_.coo : e_.coo + 1, 6));
    return 1;
}
// Six characters for each rate with no separator: "S" or "T", a letter for the position, and four
// digits. A third rate of "500" marked `iss` becomes "SC0500".
int ImpressoraSimulada::Daruma_FI_LerAliquotasComIndice(QString& buffer)
{
    KRAV_FORCADA("Daruma_FI_LerAliquotasComIndice");
    if (!e_.ligada)
        return -1;
    QString t;
    for (int k = 0; k < e_.aliquotas.size() && k < 50; ++k)
        t += (e_.aliquotas[k].iss ? QStringLiteral("S") : QStringLiteral("T")) + QChar(u'A' + k)
             + e_.aliquotas[k].taxa.left(4).rightJustified(4, QLatin1Char('0'));
    preenche(buffer, t);
    return 1;
}
// Adds the names of a list separated by semicolons, trimmed, skipping blank ones and those already
// present. Existing forms are neither removed nor reordered, so the positions other calls use stay
// valid. Refused while a coupon is open.
int ImpressoraSimulada::Daruma_FI_ProgramaFormasPagamento(const QString& lista)
{
    KRAV_FORCADA("Daruma_FI_ProgramaFormasPagamento");
    if (!e_.ligada || e_.cupomAberto)
        return -1;
    for (const QString& f : lista.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty() && !e_.formas.contains(f.trimmed()))
            e_.formas.append(f.trimmed());
    grava();
    return 1;
}
// Always answers 16 entries of 17 characters, a 16-character name and a comma. Positions without a
// programmed form get a filler name that is exactly 16 long, such as "Pagamento Tipo D" for the
// fourth.
int ImpressoraSimulada::Daruma_FI_VerificaDescricaoFormasPagamento(QString& buffer)
{
    KRAV_FORCADA("Daruma_FI_VerificaDescricaoFormasPagamento");
    if (!e_.ligada)
        return -1;
    QString t;
    for (int i = 0; i < 16; ++i) {
        const QString nome = i < e_.formas.size() ? e_.formas[i] : QStringLiteral("Pagamento Tipo ") + QChar(u'A' + i);
        t += ajusta(nome, 16) + QStringLiteral(",");
    }
    preenche(buffer, t);
    return 1;
}
int ImpressoraSimulada::Daruma_FI_FechaRelatorioGerencial()
{
    KRAV_FORCADA("Daruma_FI_FechaRelatorioGerencial");
    return fechaDocumento(e_.relatorioAberto);
}
int ImpressoraSimulada::Daruma_FI_FechaComprovanteNaoFiscalVinculado()
{
    KRAV_FORCADA("Daruma_FI_FechaComprovanteNaoFiscalVinculado");
    return fechaDocumento(e_.vinculadoAberto);
}

// --- Epson ---------------------------------------------------------------------

// Success sets the return code to 0; a refusal leaves the code the printer
// gives for a command out of place, read by the state call afterwards.
#define KRAV_EPSON(ok)                                                 \
    do {                                                               \
        e_.retornoEpson = (ok) ? 0 : kEpsonEstadoInvalido;            \
        grava();                                                       \
        return e_.retornoEpson;                                        \
    } while (0)

// Fills 20 characters: four zeros and then four hexadecimal fields of four digits for zero,
// printer, fiscal state and last return code. With a coupon open and the last command refused the
// text is "000000000000c0810101". Reading the state does not clear the return code, so it can be
// read again.
int ImpressoraSimulada::EPSON_Obter_Estado_Impressora(QString& estado)
{
    KRAV_FORCADA("EPSON_Obter_Estado_Impressora");
    if (!e_.ligada)
        return 1;
    int impressora = 0;
    // Translates planted `st1Extra` bits into this model's own layout, so one planted value serves
    // the models that read `st1` and this one.
    if (e_.st1Extra & 128)
        impressora |= 0x8;
    if (e_.st1Extra & 64)
        impressora |= 0x1;
    // The base value is always present and the open document adds one bit to it. The `else if`
    // chain is enough because two documents cannot be open together.
    int fiscal = 0xC080;
    if (e_.cupomAberto)
        fiscal |= 1;
    else if (e_.relatorioAberto)
        fiscal |= 4;
    else if (e_.vinculadoAberto)
        fiscal |= 8;
    auto hex = [](int v) { return QString::number(v, 16).rightJustified(4, QLatin1Char('0')); };
    preenche(estado, QStringLiteral("0000") + hex(0) + hex(impressora) + hex(fiscal) + hex(e_.retornoEpson));
    return 0;
}
// Starts from 100 zeros and writes the document number at columns 1 and 43 and the reduction
// counter at column 7; the other columns stay zero.
int ImpressoraSimulada::EPSON_Obter_Contadores(QString& contadores)
{
    KRAV_FORCADA("EPSON_Obter_Contadores");
    if (!e_.ligada)
        return 1;
    QString t(100, QLatin1Char('0'));
    poe(t, 1, num(e_.coo, 6));
    poe(t, 7, num(e_.crz, 4));
    poe(t, 43, num(e_.coo, 6));
    preenche(contadores, t);
    return 0;
}
int ImpressoraSimulada::EPSON_RelatorioFiscal_LeituraX(bool)
{
    KRAV_FORCADA("EPSON_RelatorioFiscal_LeituraX");
    // Tested apart from the helper because a printer that is off answers 1 and stores no return
    // code, while a refused command goes through KRAV_EPSON and leaves its code for the state
    // call.
    if (!e_.ligada)
        return 1;
    KRAV_EPSON(leituraXInterna());
}
// The counter is copied out before KRAV_EPSON, which returns from the function. By then `crz` is
// already advanced, so `numero` holds the number of this reduction; on a refusal it is left alone.
int ImpressoraSimulada::EPSON_RelatorioFiscal_RZ(const QString& data, const QString& hora, int modo, QString& numero)
{
    chamadas_.append(QStringLiteral("EPSON_RelatorioFiscal_RZ(%1,%2,%3)").arg(data, hora).arg(modo));
    KRAV_FORCADA("EPSON_RelatorioFiscal_RZ");
    if (!e_.ligada)
        return 1;
    const bool ok = reducaoZInterna();
    if (ok)
        preenche(numero, num(e_.crz, 4));
    KRAV_EPSON(ok);
}
int ImpressoraSimulada::EPSON_Fiscal_Cancelar_Cupom(bool)
{
    KRAV_FORCADA("EPSON_Fiscal_Cancelar_Cupom");
    if (!e_.ligada)
        return 1;
    KRAV_EPSON(cancelaCupomInterno());
}
int ImpressoraSimulada::EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(bool)
{
    KRAV_FORCADA("EPSON_NaoFiscal_Fechar_Relatorio_Gerencial");
    if (!e_.ligada)
        return 1;
    // A report that is not open gets its own code here, since KRAV_EPSON would store the general
    // one.
    if (fechaDocumento(e_.relatorioAberto) != 1) {
        e_.retornoEpson = kEpsonDocumentoInvalido;
        grava();
        return e_.retornoEpson;
    }
    KRAV_EPSON(true);
}
int ImpressoraSimulada::EPSON_NaoFiscal_Fechar_Comprovante(bool)
{
    KRAV_FORCADA("EPSON_NaoFiscal_Fechar_Comprovante");
    if (!e_.ligada)
        return 1;
    if (fechaDocumento(e_.vinculadoAberto) != 1) {
        e_.retornoEpson = kEpsonDocumentoInvalido;
        grava();
        return e_.retornoEpson;
    }
    KRAV_EPSON(true);
}
// Twenty entries of 44 characters each: a two-digit position, a 15-character name and 27 zeros.
// Positions without a form keep their number and have a blank name, so the table is always 880
// characters before it is fitted to the buffer.
int ImpressoraSimulada::EPSON_Obter_Tabela_Pagamentos(QString& tabela)
{
    KRAV_FORCADA("EPSON_Obter_Tabela_Pagamentos");
    if (!e_.ligada)
        return 1;
    QString t;
    for (int i = 0; i < 20; ++i) {
        const QString nome = i < e_.formas.size() ? e_.formas[i] : QString();
        t += num(i + 1, 2) + ajusta(nome, 15) + QString(27, QLatin1Char('0'));
    }
    preenche(tabela, t);
    return 0;
}

// --- BEMATECH raw commands ------------------------------------------------------

bool ImpressoraSimulada::IniPortaStr(const QString& porta)
{
    // Returns bool, so KRAV_FORCADA does not fit: a planted result counts as success when it is
    // not zero.
    int r;
    if (forcada(QStringLiteral("IniPortaStr"), r))
        return r != 0;
    // The port name has to start with "COM" in capitals; any other name is refused even with the
    // printer on.
    return e_.ligada && porta.startsWith(QLatin1String("COM"));
}
bool ImpressoraSimulada::FechaPorta()
{
    int r;
    if (forcada(QStringLiteral("FechaPorta"), r))
        return r != 0;
    return true;
}

// The file is truncated first, so it holds only the latest reply as one line, and a caller has to
// read it before sending the next command.
void ImpressoraSimulada::escreveRetorno(const QString& nome, const QString& linha)
{
    QFile f(caminhos::resolveSemCaixa(pasta_, nome));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(linha.toLatin1() + "\r\n");
}

// Takes a raw command framed as ESC, bar, code, fields separated by bars, ESC. It returns 0 once
// the command has been taken in and 1 when the printer is off; the content of the answer goes to
// reply files in the printer's folder.
int ImpressoraSimulada::FormataTX(const QString& comando)
{
    chamadas_.append(QStringLiteral("FormataTX ") + QString(comando).replace(kEsc, QStringLiteral("<ESC>")));
    KRAV_FORCADA("FormataTX");
    if (!e_.ligada)
        return 1;
    // The shortest accepted frame has five characters, such as ESC, "|6|", ESC. Anything malformed
    // still replaces the reply file, with an empty line, so that an older reply is not taken for
    // this one's.
    if (comando.size() < 5 || comando.front() != kEsc || comando.back() != kEsc || comando[1] != QLatin1Char('|')) {
        escreveRetorno(QStringLiteral("MP20FI.RET"), QString());
        return 0;
    }
    // Removes the ESC and bar at the front and the ESC at the end: from ESC "|9|a|b|" ESC remains
    // "9|a|b|", which splits into "9", "a", "b" and an empty piece. The code is taken off next and
    // the empty piece, left by the closing bar, is dropped.
    QStringList partes = comando.mid(2, comando.size() - 3).split(QLatin1Char('|'));
    const QString codigo = partes.takeFirst();
    if (!partes.isEmpty() && partes.last().isEmpty())
        partes.removeLast();
    bool ok = true;
    const QString resposta = respostaBematech(codigo, partes, ok);
    if (codigo == QLatin1String("19")) {
        QString linha = QStringLiteral("Status ECF:");
        // Both texts are 19 characters long, so the line has the same length in either state.
        linha += e_.cupomAberto ? QStringLiteral("Cupom fiscal aberto") : QStringLiteral("Documento fechado  ");
        escreveRetorno(QStringLiteral("STATUS.RET"), linha);
    }
    // Written for code 19 too, with an empty line, so both files belong to the same command
    // afterwards.
    escreveRetorno(QStringLiteral("MP20FI.RET"), resposta);
    return 0;
}

// Carries out one raw command by its numeric code and returns the reply line, empty for commands
// that only act. `ok` is changed to false or to the helper's result; the caller sets it to true
// beforehand.
QString ImpressoraSimulada::respostaBematech(const QString& codigo, const QStringList& c, bool& ok)
{
    // Fields the command left out read as empty text, so the cases below need no count checks and
    // get 0 from the numeric conversions.
    auto campo = [&](int i) { return i < c.size() ? c[i] : QString(); };
    const int cod = codigo.toInt();
    switch (cod) {
    case 0: ok = abreCupom(); return QString();
    case 5: ok = reducaoZInterna(); return QString();
    case 6: ok = leituraXInterna(); return QString();
    case 9: {
        const QString descUn = campo(1);
        // Only the first 26 characters of the second field are kept as the description. The sixth
        // field counts as a discount in cents only when it has eight digits: "00000150" takes off
        // 150 cents, and any other length takes off nothing.
        ok = vendeItem({campo(0), descUn.left(26).trimmed(), campo(2), campo(3).toLongLong(), campo(4).toLongLong(),
                        campo(5).size() == 8 ? campo(5).toLongLong() : 0, false});
        return QString();
    }
    // Code 32 below does the same: both only start the closing, which stops further sales, and
    // leave the payments to 33 and 72.
    case 10: ok = e_.cupomAberto; if (ok) { e_.cupomEmFechamento = true; grava(); } return QString();
    case 14: ok = cancelaCupomInterno(); return QString();
    case 19: return QString();
    case 20:
        // The first text opens the report and the following ones add to it. If another document is
        // open the text is not stored.
        if (!e_.relatorioAberto && !abreDocumento(e_.relatorioAberto)) {
            ok = false;
            return QString();
        }
        acrescentaTexto(campo(0));
        return QString();
    // Closes whichever of the two documents is open; with neither open the receipt's flag is
    // passed and the close is refused. The conditional yields the member itself, which
    // `fechaDocumento` needs to recognise it by address.
    case 21: ok = fechaDocumento(e_.relatorioAberto ? e_.relatorioAberto : e_.vinculadoAberto) == 1; return QString();
    case 26: {
        // Two leading characters and then 16 slots of four, 66 in all. Unused slots are blank, so
        // the position of a rate follows from its column: rate k, counted from 1, starts at column
        // 4k - 1.
        QString r = QStringLiteral("0 ");
        for (int k = 0; k < 16; ++k)
            r += k < e_.aliquotas.size() ? e_.aliquotas[k].taxa.left(4).rightJustified(4, QLatin1Char('0'))
                                         : QStringLiteral("    ");
        return r;
    }
    case 29: return QStringLiteral("0000");
    case 30: return num(e_.coo, 6);
    case 31: ok = cancelaItem(campo(0).toInt()); return QString();
    case 32: ok = e_.cupomAberto; if (ok) { e_.cupomEmFechamento = true; grava(); } return QString();
    case 33: ok = registraPagamento(QStringLiteral("Dinheiro"), campo(1).toLongLong()); return QString();
    case 34: {
        // `acrescentaTexto` saves the message before the close is tried. When the close is refused
        // the earlier text is put back and saved, so a retry does not print the message twice.
        const QStringList antes = e_.texto;
        acrescentaTexto(campo(0));
        ok = fechaCupom();
        if (!ok) {
            e_.texto = antes;
            grava();
        }
        return QString();
    }
    case 35: {
        // One leading character and then 16 for each programmed form, without filler for unused
        // positions, so the length of the reply tells how many there are.
        QString r = QStringLiteral("0");
        for (const QString& f : e_.formas.mid(0, 50))
            r += ajusta(f, 16);
        return r;
    }
    case 66: ok = abreDocumento(e_.vinculadoAberto); return QString();
    case 67:
        ok = e_.vinculadoAberto;
        if (ok)
            acrescentaTexto(campo(0));
        return QString();
    case 71: {
        // Finds the form by name or programs it at the end of the list, and answers its two-digit
        // position, which command 72 takes to pay with it. A new third form gives "03", and asking
        // again gives "03" without a second entry; a blank name gets an empty reply.
        const QString nome = campo(0).trimmed();
        int i = int(e_.formas.indexOf(nome));
        if (i < 0 && !nome.isEmpty()) {
            e_.formas.append(nome);
            grava();
            i = int(e_.formas.size()) - 1;
        }
        return i < 0 ? QString() : num(i + 1, 2);
    }
    case 72: {
        const int i = campo(0).toInt();
        // The range is tested first, so an unknown position is refused before the list is indexed.
        ok = i >= 1 && i <= e_.formas.size() && registraPagamento(e_.formas[i - 1], campo(1).toLongLong());
        return QString();
    }
    default: ok = false; return QString();
    }
}

// --- SWEDA ------------------------------------------------------------------------

int ImpressoraSimulada::AbrePorta(int porta, int, int, int)
{
    KRAV_FORCADA("SWEDA_AbrePorta");
    // This group answers 0 for success and 1 for failure, and the port has to be a positive
    // number.
    return e_.ligada && porta > 0 ? 0 : 1;
}
int ImpressoraSimulada::FechaPortaLocal()
{
    KRAV_FORCADA("SWEDA_FechaPorta");
    return 0;
}
// Sends a command and keeps the printer's answer for LeResposta. The return value only tells
// whether the printer took the command; a refusal shows in the answer, which then starts with ".-"
// instead of ".+". A forced result returns before the answer is replaced, so the previous one can
// still be read.
int ImpressoraSimulada::EnviaComando(const QString& comando)
{
    chamadas_.append(QStringLiteral("SWEDA ") + QString(comando).replace(kEsc, QStringLiteral("<ESC>")));
    KRAV_FORCADA("SWEDA_EnviaComando");
    if (!e_.ligada) {
        respostaSweda_ = QStringLiteral(".-P0006}");
        return 1;
    }
    bool ok = true;
    respostaSweda_ = respostaSweda(comando, ok);
    return 0;
}
// Replaces the whole buffer, unlike the calls that fill one in place, and cuts at `tamanho`. The
// answer stays stored, so it can be read more than once.
int ImpressoraSimulada::LeResposta(QString& resposta, int tamanho)
{
    KRAV_FORCADA("SWEDA_LeResposta");
    resposta = respostaSweda_.left(tamanho);
    return 0;
}
int ImpressoraSimulada::FechaPortaRemota(int)
{
    KRAV_FORCADA("SWEDA_FechaPortaRemota");
    return 0;
}
// The value returned on success is not checked by the remote calls below, which ignore their first
// argument.
int ImpressoraSimulada::AbrePortaRemota(int, int, int, int)
{
    KRAV_FORCADA("SWEDA_AbrePortaRemota");
    return e_.ligada ? 3 : -1;
}
// The remote pair passes on to the local calls, so results planted under the local names apply to
// both ways of reaching the printer.
int ImpressoraSimulada::LeRespostaRemota(int, QString& resposta, int tamanho) { return LeResposta(resposta, tamanho); }
int ImpressoraSimulada::EnviaComandoRemoto(int, const QString& comando) { return EnviaComando(comando); }

// Carries out a command framed as ESC, dot, body, closing brace, and builds the fixed-column
// answer. Answers start as ".+" and gain the closing brace at the end, so a command with nothing
// to report gets ".+}"; any refusal replaces the whole answer with `erro`.
QString ImpressoraSimulada::respostaSweda(const QString& comando, bool& ok)
{
    const QString erro = QStringLiteral(".-P0002}");
    if (comando.size() < 3 || comando.front() != kEsc || comando[1] != QLatin1Char('.') || !comando.endsWith(QLatin1Char('}'))) {
        ok = false;
        return erro;
    }
    // Leaves the body without its frame: ESC ".13N}" becomes "13N".
    const QString corpo = comando.mid(2, comando.size() - 3);
    QString r = QStringLiteral(".+");
    // Writes `quantas` rates from index `primeira`, seven characters each: "T", the position from
    // 1, and four digits. Index 4 with "1200" gives "T051200". Missing rates become seven blanks,
    // so that later columns hold.
    auto slotsAliquota = [&](QString& buf, int inicio, int primeira, int quantas) {
        for (int m = 0; m < quantas; ++m) {
            const int k = primeira + m;
            if (k < e_.aliquotas.size())
                poe(buf, inicio + 7 * m, QStringLiteral("T") + num(k + 1, 2) + e_.aliquotas[k].taxa.left(4).rightJustified(4, QLatin1Char('0')));
            else
                poe(buf, inicio + 7 * m, QString(7, QLatin1Char(' ')));
        }
    };
    if (corpo.startsWith(QLatin1String("1906")) || corpo.startsWith(QLatin1String("1001"))
        || corpo.startsWith(QLatin1String("07"))) {
        // Non-fiscal cash documents leave no state the program reads.
    } else if (corpo == QLatin1String("13N")) {
        ok = leituraXInterna();
    } else if (corpo == QLatin1String("14N")) {
        ok = reducaoZInterna();
    } else if (corpo == QLatin1String("271")) {
        poe(r, 3, QStringLiteral("C271"));
        poe(r, 14, num(e_.coo, 4));
    } else if (corpo == QLatin1String("27H")) {
        poe(r, 3, QStringLiteral("C27H"));
        poe(r, 73, num(e_.coo, 6));
    } else if (corpo == QLatin1String("283")) {
        poe(r, 3, num(e_.totalCentavos(), 12));
    } else if (corpo == QLatin1String("293")) {
        poe(r, 3, QStringLiteral("C293"));
        poe(r, 48, QStringLiteral(" "));
        // The 16 rates are spread over three commands: 293 gives the first four, 294 the next
        // eight and 295 the last four. A caller needs all three to get the full table.
        slotsAliquota(r, 49, 0, 4);
    } else if (corpo == QLatin1String("294")) {
        // Starts over with the dot alone, because the rates begin at column 2, where the plus sign
        // would stand.
        r = QStringLiteral(".");
        slotsAliquota(r, 2, 4, 8);
    } else if (corpo == QLatin1String("295")) {
        r = QStringLiteral(".");
        slotsAliquota(r, 2, 12, 4);
        // The first three payment forms follow the rates, 15 characters wide and 16 columns apart;
        // `value` gives a blank name for forms that do not exist. Forms 4 to 10 come with command
        // 296.
        for (int i = 0; i < 3; ++i)
            poe(r, 37 + 16 * i, ajusta(e_.formas.value(i), 15));
    } else if (corpo == QLatin1String("296")) {
        r = QStringLiteral(".+C296");
        // Marks whether there are forms beyond the third, which are the ones this answer lists.
        poe(r, 8, e_.formas.size() > 3 ? QStringLiteral("1") : QStringLiteral(" "));
        for (int i = 0; i < 7; ++i)
            poe(r, 9 + 16 * i, ajusta(e_.formas.value(3 + i), 15));
    } else if (corpo.startsWith(QLatin1String("39"))) {
        // Programs forms from blocks of exactly 15 characters, each padded with blanks. A shorter
        // piece at the end is ignored, and names already present are not added again.
        const QString lista = corpo.mid(2);
        for (int i = 0; i + 15 <= lista.size(); i += 15) {
            const QString f = lista.mid(i, 15).trimmed();
            if (!f.isEmpty() && !e_.formas.contains(f))
                e_.formas.append(f);
        }
        grava();
    } else if (corpo == QLatin1String("05")) {
        ok = cancelaCupomInterno();
    } else if (corpo == QLatin1String("17")) {
        ok = abreCupom();
    } else if (corpo == QLatin1String("12")) {
        // With no coupon open the command succeeds and does nothing, so it can be sent just to
        // make sure none is left open.
        ok = !e_.cupomAberto || fechaCupom();
    } else if (corpo.startsWith(QLatin1String("01")) && corpo.size() >= 67) {
        const QString f = corpo.mid(2);
        // Takes the fields by column after the two-digit command: code in 13, quantity in
        // thousandths at 13, price in cents at 21, description at 41 and rate from 65. Quantity
        // "0001500" and price "00000333" make an item of 500 cents. The size test above guarantees
        // the columns up to the start of the rate.
        ok = vendeItem({f.mid(0, 13), f.mid(41, 20).trimmed(), f.mid(65), f.mid(13, 7).toLongLong(),
                        f.mid(21, 8).toLongLong(), 0, false});
    } else if (corpo.startsWith(QLatin1String("02")) && corpo.size() == 2 + 10 + 12 + 3) {
        // Discount on an item already sold: 12 digits of cents at 12 and the item number in the
        // last three. The amount replaces an earlier discount on that item.
        const int item = corpo.mid(24, 3).toInt();
        ok = item >= 1 && item <= e_.itens.size() && e_.cupomAberto;
        if (ok) {
            e_.itens[item - 1].descontoCentavos = corpo.mid(12, 12).toLongLong();
            grava();
        }
    } else if (corpo.startsWith(QLatin1String("04"))) {
        ok = cancelaItem(corpo.mid(2, 3).toInt());
    } else if (corpo.startsWith(QLatin1String("10"))) {
        // The body is a row of 14-character pairs, a two-digit form and 12 digits of cents:
        // "02000000001500" pays 1500 cents with the second form. A length that is not a multiple
        // of 14 is refused before any payment is registered.
        const QString pares = corpo.mid(2);
        ok = pares.size() % 14 == 0 && !pares.isEmpty();
        for (int i = 0; ok && i < pares.size(); i += 14) {
            const int forma = pares.mid(i, 2).toInt();
            // A form number outside the table is registered as "Dinheiro" instead of being
            // refused.
            ok = registraPagamento(e_.formas.value(forma - 1, QStringLiteral("Dinheiro")), pares.mid(i + 2, 12).toLongLong());
        }
    } else {
        ok = false;
    }
    if (!ok)
        return erro;
    return r + QStringLiteral("}");
}

// --- SCHALTER ------------------------------------------------------------------------

int ImpressoraSimulada::ChangePort(int indice)
{
    // This group mostly answers 0 for success and a positive number for failure; this call gives
    // the port index back, or -1 when the printer is off.
    KRAV_FORCADA("ChangePort");
    return e_.ligada ? indice : -1;
}
int ImpressoraSimulada::ecfLeituraX(const QString&)
{
    KRAV_FORCADA("ecfLeituraX");
    return leituraXInterna() ? 0 : 1;
}
int ImpressoraSimulada::ecfReducaoZ(const QString&)
{
    KRAV_FORCADA("ecfReducaoZ");
    return reducaoZInterna() ? 0 : 1;
}
int ImpressoraSimulada::ecfCancVenda(const QString&)
{
    KRAV_FORCADA("ecfCancVenda");
    // Cancels only a coupon still open and answers 2 when there is none. The last coupon already
    // closed is cancelled through ecfCancDoc, which leaves that decision to `cancelaCupomInterno`.
    if (!e_.cupomAberto)
        return 2;
    return cancelaCupomInterno() ? 0 : 1;
}
int ImpressoraSimulada::ecfCancDoc(const QString&)
{
    KRAV_FORCADA("ecfCancDoc");
    return cancelaCupomInterno() ? 0 : 1;
}
// The text calls of this group cannot return a planted number, so they skip `forcada` and have to
// log and reload the state themselves. To make them fail, change the state with `altera`.
QString ImpressoraSimulada::ecfStatusCupom()
{
    chamadas_.append(QStringLiteral("ecfStatusCupom"));
    carrega();
    if (!e_.ligada)
        return QStringLiteral("Erro 01 - sem resposta");
    QString t = QStringLiteral("CUP: ");
    // The number of the open coupon, or of the one the next sale will open, at columns 6 to 11.
    poe(t, 6, num(e_.cupomAberto ? e_.coo : e_.coo + 1, 6));
    // The total in cents fills columns 26 to 46, aligned to the right: 1050 cents are 17 blanks
    // and "1050". After a coupon closes its total remains here until the next one opens or it is
    // cancelled.
    poe(t, 26, QString::number(e_.totalCentavos()).rightJustified(21, QLatin1Char(' ')));
    return t;
}
QString ImpressoraSimulada::ecfLeituraXSerial()
{
    chamadas_.append(QStringLiteral("ecfLeituraXSerial"));
    carrega();
    if (!e_.ligada)
        return QStringLiteral("Erro 01 - sem resposta");
    // Blank text of 583 characters, long enough for ten rates set 41 columns apart from column
    // 173: the second starts at 214. A rate "1800" is written as "18,00", and missing ones stay
    // blank.
    QString t(173 + 41 * 10, QLatin1Char(' '));
    for (int k = 0; k < 10 && k < e_.aliquotas.size(); ++k) {
        const QString taxa = e_.aliquotas[k].taxa.left(4).rightJustified(4, QLatin1Char('0'));
        poe(t, 173 + 41 * k, taxa.left(2) + QStringLiteral(",") + taxa.mid(2));
    }
    return t;
}
// The index counts from 0 here. The answer is always seven characters: "0", "S" or "T" for the
// kind, and the rate, as in "0T18,00"; an index outside the table gives "0N" and five blanks.
QString ImpressoraSimulada::ecfStatusAliquotas(int aliquota)
{
    chamadas_.append(QStringLiteral("ecfStatusAliquotas"));
    carrega();
    if (!e_.ligada)
        return QStringLiteral("Erro 01 - sem resposta");
    if (aliquota < 0 || aliquota >= e_.aliquotas.size())
        return QStringLiteral("0N     ");
    const QString taxa = e_.aliquotas[aliquota].taxa.left(4).rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("0") + (e_.aliquotas[aliquota].iss ? QStringLiteral("S") : QStringLiteral("T")) + taxa.left(2)
           + QStringLiteral(",") + taxa.mid(2);
}

// A printer that is on can still report an error when `altera` plants bit 16 in `st1Extra`; this
// lets the error path be tried apart from the one for a printer that does not answer.
QString ImpressoraSimulada::ecfStatusImp()
{
    chamadas_.append(QStringLiteral("ecfStatusImp"));
    carrega();
    if (!e_.ligada)
        return QStringLiteral("Erro: 0001 - sem resposta");
    if (e_.st1Extra & 16)
        return QStringLiteral("Erro: 0016 - impressora em erro");
    return QStringLiteral("IMP: 0000 OK");
}
// Only logs and answers; no coupon is opened and nothing goes to the tape.
int ImpressoraSimulada::ecfImpCab(int argumento)
{
    chamadas_.append(QStringLiteral("ecfImpCab(%1)").arg(argumento));
    KRAV_FORCADA("ecfImpCab");
    carrega();
    return e_.ligada ? 0 : 1;
}

} // namespace krav

// --- Coupon items of the invoice screen --------------------------------

namespace krav {

namespace {

/// "  1,500" (or "1500" with `casas` implied) in units of 10^-casasAlvo.
qint64 leDecimal(const QString& texto, int casasAlvo, int casasImplicitas = -1)
{
    // Works on whole numbers only, so no rounding error enters. The text must not carry thousands
    // separators, as the first comma or dot is taken for the decimal one.
    QString t = texto.trimmed();
    if (casasImplicitas >= 0) {
        // The text is plain digits with `casasImplicitas` decimals understood, rescaled to
        // `casasAlvo`. "1500" with 2 implied and 3 wanted gives 15000; with 3 implied and 2 wanted
        // it gives 150, and digits that do not fit are dropped.
        qint64 v = t.toLongLong();
        for (int k = casasImplicitas; k < casasAlvo; ++k)
            v *= 10;
        for (int k = casasAlvo; k < casasImplicitas; ++k)
            v /= 10;
        return v;
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const int ponto = t.indexOf(QLatin1Char('.'));
    QString inteiro = ponto < 0 ? t : t.left(ponto);
    QString fracao = ponto < 0 ? QString() : t.mid(ponto + 1);
    // Pads the decimals with zeros or cuts them to `casasAlvo`: for three places "1,5" becomes "1"
    // and "500", read as 1500, and "1,2345" becomes 1234. Text without a separator is taken as
    // whole units.
    fracao = fracao.leftJustified(casasAlvo, QLatin1Char('0'), true);
    return (inteiro + fracao).toLongLong();
}

} // namespace

// Shared by the two models that pass quantities and values as text with a decimal separator.
// `casas` and the kind of quantity are only logged; the decimals are taken from the text itself.
int ImpressoraSimulada::vendeItemTexto(const char* nome, const QString& codigo, const QString& descricao,
                                       const QString& aliquota, const QString& tipoQuantidade,
                                       const QString& quantidade, int casas, const QString& valor,
                                       const QString& tipoDesconto, const QString& desconto)
{
    chamadas_.append(QStringLiteral("%1(%2,%3,%4,%5,%6,%7,%8")
                         .arg(QLatin1String(nome), codigo, descricao, aliquota, tipoQuantidade, quantidade,
                              QString::number(casas), valor)
                     + QStringLiteral(",%1,%2)").arg(tipoDesconto, desconto));
    KRAV_FORCADA(QString::fromLatin1(nome));
    if (!e_.ligada)
        return 0;
    // Only a discount given as an amount ("$") is stored; for another kind the item keeps its full
    // price.
    const QString descontoValor = tipoDesconto == QLatin1String("$") ? desconto : QString();
    return vendeItem({codigo, descricao, aliquota, leDecimal(quantidade, 3), leDecimal(valor, 2),
                      leDecimal(descontoValor, 2), false})
               ? 1
               : 0;
}

// Sets the discount of the item sold last, replacing an earlier one. It has to be sent before the
// next item is sold.
bool ImpressoraSimulada::descontoUltimoItem(qint64 centavos)
{
    if (!e_.cupomAberto || e_.itens.isEmpty())
        return false;
    e_.itens.last().descontoCentavos = centavos;
    grava();
    return true;
}

// The document number of the client is only logged. Any refusal, the printer being off or another
// document being open, answers 0.
int ImpressoraSimulada::abreCupomTexto(const char* nome, const QString& cgc)
{
    chamadas_.append(QStringLiteral("%1(%2)").arg(QLatin1String(nome), cgc));
    KRAV_FORCADA(QString::fromLatin1(nome));
    return e_.ligada && abreCupom() ? 1 : 0;
}

int ImpressoraSimulada::Daruma_FI_AbreCupom(const QString& cgc)
{
    return abreCupomTexto("Daruma_FI_AbreCupom", cgc);
}

int ImpressoraSimulada::Daruma_FI_VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
                                            const QString& tipoQuantidade, const QString& quantidade, int casas,
                                            const QString& valor, const QString& tipoDesconto, const QString& desconto)
{
    return vendeItemTexto("Daruma_FI_VendeItem", codigo, descricao, aliquota, tipoQuantidade, quantidade, casas, valor,
                          tipoDesconto, desconto);
}

int ImpressoraSimulada::Bematech_FI_CancelaItemGenerico(const QString& item)
{
    chamadas_.append(QStringLiteral("Bematech_FI_CancelaItemGenerico(%1)").arg(item));
    KRAV_FORCADA("Bematech_FI_CancelaItemGenerico");
    return e_.ligada && cancelaItem(item.trimmed().toInt()) ? 1 : 0;
}

int ImpressoraSimulada::Daruma_FI_CancelaItemGenerico(const QString& item)
{
    chamadas_.append(QStringLiteral("Daruma_FI_CancelaItemGenerico(%1)").arg(item));
    KRAV_FORCADA("Daruma_FI_CancelaItemGenerico");
    return e_.ligada && cancelaItem(item.trimmed().toInt()) ? 1 : 0;
}

int ImpressoraSimulada::EPSON_Fiscal_Cancelar_Item(const QString& item)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Cancelar_Item(%1)").arg(item));
    KRAV_FORCADA("EPSON_Fiscal_Cancelar_Item");
    if (!e_.ligada)
        return 1;
    // A refused item number stores the general refusal code, which the caller can read through the
    // state call.
    KRAV_EPSON(cancelaItem(item.trimmed().toInt()));
}

int ImpressoraSimulada::ecfCancItemDef(const QString& item, const QString& observacao)
{
    chamadas_.append(QStringLiteral("ecfCancItemDef(%1,%2)").arg(item, observacao));
    KRAV_FORCADA("ecfCancItemDef");
    return e_.ligada && cancelaItem(item.toInt()) ? 0 : 1;
}

int ImpressoraSimulada::Bematech_FI_AbreCupom(const QString& cgc)
{
    return abreCupomTexto("Bematech_FI_AbreCupom", cgc);
}

int ImpressoraSimulada::Bematech_FI_VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
                                              const QString& tipoQuantidade, const QString& quantidade, int casas,
                                              const QString& valor, const QString& tipoDesconto, const QString& desconto)
{
    return vendeItemTexto("Bematech_FI_VendeItem", codigo, descricao, aliquota, tipoQuantidade, quantidade, casas, valor,
                          tipoDesconto, desconto);
}

int ImpressoraSimulada::EPSON_Fiscal_Abrir_Cupom(const QString& cgc, const QString& nome, const QString& endereco1,
                                                 const QString& endereco2, int posicao)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Abrir_Cupom(%1,%2,%3,%4,%5)")
                         .arg(cgc, nome, endereco1, endereco2, QString::number(posicao)));
    KRAV_FORCADA("EPSON_Fiscal_Abrir_Cupom");
    if (!e_.ligada)
        return 1;
    KRAV_EPSON(abreCupom());
}

int ImpressoraSimulada::EPSON_Fiscal_Vender_Item(const QString& codigo, const QString& descricao,
                                                 const QString& quantidade, int casasQuantidade, const QString& unidade,
                                                 const QString& preco, int casasPreco, const QString& aliquota,
                                                 int linhas)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Vender_Item(%1,%2,%3,%4,%5,%6,%7,%8,%9)")
                         .arg(codigo, descricao, quantidade, QString::number(casasQuantidade), unidade, preco,
                              QString::number(casasPreco), aliquota, QString::number(linhas)));
    KRAV_FORCADA("EPSON_Fiscal_Vender_Item");
    if (!e_.ligada)
        return 1;
    // Quantity and price come as digits with the decimals given apart: "1500" with 3 is 1.500
    // units and "333" with 2 is 3,33. The unit and the line count are only logged. Discounts come
    // afterwards through the call below.
    KRAV_EPSON(vendeItem({codigo, descricao, aliquota, leDecimal(quantidade, 3, casasQuantidade),
                          leDecimal(preco, 2, casasPreco), 0, false}));
}

int ImpressoraSimulada::EPSON_Fiscal_Desconto_Acrescimo_Item(const QString& valor, int casas, int desconto,
                                                             int percentual)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Desconto_Acrescimo_Item(%1,%2,%3,%4)")
                         .arg(valor, QString::number(casas), QString::number(desconto), QString::number(percentual)));
    KRAV_FORCADA("EPSON_Fiscal_Desconto_Acrescimo_Item");
    if (!e_.ligada)
        return 1;
    // A percentage is acknowledged without changing the item; only an amount reaches
    // `descontoUltimoItem`.
    KRAV_EPSON(percentual != 0 || descontoUltimoItem(leDecimal(valor, 2, casas)));
}

// Opens the coupon itself when none is open. The return value tells the step that failed: 1
// printer off, 2 coupon not opened, 3 item refused.
int ImpressoraSimulada::ecfVendaItem(const QString& descricao, const QString& valorCentavos, int aliquota)
{
    chamadas_.append(QStringLiteral("ecfVendaItem(%1,%2,%3)").arg(descricao, valorCentavos).arg(aliquota));
    KRAV_FORCADA("ecfVendaItem");
    if (!e_.ligada)
        return 1;
    if (!e_.cupomAberto && !abreCupom())
        return 2;
    // Sold as one unit (1000 thousandths), so the value passed is the total of the item and the
    // name has to carry any quantity the caller wants shown.
    return vendeItem({QString(), descricao.left(30).trimmed(), QString::number(aliquota), 1000,
                      valorCentavos.toLongLong(), 0, false})
               ? 0
               : 3;
}

int ImpressoraSimulada::ecfDescItem(int tipo, const QString& texto, const QString& valorCentavos)
{
    chamadas_.append(QStringLiteral("ecfDescItem(%1,%2,%3)").arg(tipo).arg(texto, valorCentavos));
    KRAV_FORCADA("ecfDescItem");
    if (!e_.ligada)
        return 1;
    return descontoUltimoItem(valorCentavos.toLongLong()) ? 0 : 3;
}

// --- Coupon closing ----------------------------------------------------------------

namespace {

// Joins the arguments for the log into one text, which is then filled in with a single `arg`, so
// percent signs in the values are left as they are.
QString argumentos(std::initializer_list<QString> a)
{
    return QStringList(a).join(QLatin1Char(','));
}

} // namespace

// First step of closing: it stops further sales. `tipo`, `modo` and `valor` are only logged and do
// not change the total the payments must reach.
int ImpressoraSimulada::iniciaFechamentoTexto(const char* nome, const QString& tipo, const QString& modo,
                                              const QString& valor)
{
    chamadas_.append(QStringLiteral("%1(%2)").arg(QLatin1String(nome), argumentos({tipo, modo, valor})));
    KRAV_FORCADA(QString::fromLatin1(nome));
    if (!e_.ligada || !e_.cupomAberto)
        return 0;
    e_.cupomEmFechamento = true;
    grava();
    return 1;
}

// Second step, repeated for each form used. The amount is text with a decimal separator: "10,50"
// registers 1050 cents. The form is stored under the name given, even if it is not programmed.
int ImpressoraSimulada::pagamentoTexto(const char* nome, const QString& forma, const QString& valor)
{
    chamadas_.append(QStringLiteral("%1(%2)").arg(QLatin1String(nome), argumentos({forma, valor})));
    KRAV_FORCADA(QString::fromLatin1(nome));
    return e_.ligada && registraPagamento(forma, leDecimal(valor, 2)) ? 1 : 0;
}

int ImpressoraSimulada::terminaFechamentoTexto(const char* nome, const QString& mensagem)
{
    chamadas_.append(QStringLiteral("%1(%2)").arg(QLatin1String(nome), mensagem));
    KRAV_FORCADA(QString::fromLatin1(nome));
    if (!e_.ligada || !e_.cupomAberto)
        return 0;
    // A refused closing keeps the message out: the retry prints it once.
    const QStringList antes = e_.texto;
    acrescentaTexto(mensagem);
    if (fechaCupom())
        return 1;
    // The message was already saved by `acrescentaTexto`, so restoring it in memory is not enough
    // and the file has to be written again.
    e_.texto = antes;
    grava();
    return 0;
}

int ImpressoraSimulada::Bematech_FI_IniciaFechamentoCupom(const QString& tipo, const QString& modo, const QString& valor)
{
    return iniciaFechamentoTexto("Bematech_FI_IniciaFechamentoCupom", tipo, modo, valor);
}
int ImpressoraSimulada::Bematech_FI_EfetuaFormaPagamento(const QString& forma, const QString& valor)
{
    return pagamentoTexto("Bematech_FI_EfetuaFormaPagamento", forma, valor);
}
int ImpressoraSimulada::Bematech_FI_TerminaFechamentoCupom(const QString& mensagem)
{
    return terminaFechamentoTexto("Bematech_FI_TerminaFechamentoCupom", mensagem);
}
int ImpressoraSimulada::Daruma_FI_IniciaFechamentoCupom(const QString& tipo, const QString& modo, const QString& valor)
{
    return iniciaFechamentoTexto("Daruma_FI_IniciaFechamentoCupom", tipo, modo, valor);
}
int ImpressoraSimulada::Daruma_FI_EfetuaFormaPagamento(const QString& forma, const QString& valor)
{
    return pagamentoTexto("Daruma_FI_EfetuaFormaPagamento", forma, valor);
}
int ImpressoraSimulada::Daruma_FI_IdentificaConsumidor(const QString& nome, const QString& endereco,
                                                       const QString& documento)
{
    chamadas_.append(QStringLiteral("Daruma_FI_IdentificaConsumidor(%1)").arg(argumentos({nome, endereco, documento})));
    KRAV_FORCADA("Daruma_FI_IdentificaConsumidor");
    if (!e_.ligada || !e_.cupomAberto)
        return 0;
    // Goes into the same buffer as the closing message, so it is printed above it when the coupon
    // closes. It is already there when the close takes its copy, so it also survives a refused
    // close.
    acrescentaTexto(QStringLiteral("CONSUMIDOR: ") + nome + QStringLiteral("\nENDERECO: ") + endereco +
                    QStringLiteral("\nCPF/CNPJ: ") + documento);
    return 1;
}
int ImpressoraSimulada::Daruma_FI_TerminaFechamentoCupom(const QString& mensagem)
{
    return terminaFechamentoTexto("Daruma_FI_TerminaFechamentoCupom", mensagem);
}
// The form, value and coupon number are only logged and are not compared with the last coupon. The
// text is sent afterwards with the call below, and the tape gets it when the receipt closes.
int ImpressoraSimulada::Daruma_FI_AbreComprovanteNaoFiscalVinculado(const QString& forma, const QString& valor,
                                                                    const QString& numeroCupom)
{
    chamadas_.append(QStringLiteral("Daruma_FI_AbreComprovanteNaoFiscalVinculado(%1)")
                         .arg(argumentos({forma, valor, numeroCupom})));
    KRAV_FORCADA("Daruma_FI_AbreComprovanteNaoFiscalVinculado");
    return abreDocumento(e_.vinculadoAberto) ? 1 : 0;
}
int ImpressoraSimulada::Daruma_FI_UsaComprovanteNaoFiscalVinculado(const QString& texto)
{
    chamadas_.append(QStringLiteral("Daruma_FI_UsaComprovanteNaoFiscalVinculado(%1)").arg(texto));
    KRAV_FORCADA("Daruma_FI_UsaComprovanteNaoFiscalVinculado");
    if (!e_.ligada || !e_.vinculadoAberto)
        return 0;
    acrescentaTexto(texto);
    return 1;
}

int ImpressoraSimulada::EPSON_Fiscal_Pagamento(const QString& codigo, const QString& valor, int casas,
                                               const QString& descricao, const QString& texto)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Pagamento(%1)")
                         .arg(argumentos({codigo, valor, QString::number(casas), descricao, texto})));
    KRAV_FORCADA("EPSON_Fiscal_Pagamento");
    if (!e_.ligada)
        return 1;
    // Registers the payment under `descricao`; the code is only logged. The value is digits with
    // `casas` decimals understood.
    KRAV_EPSON(registraPagamento(descricao, leDecimal(valor, 2, casas)));
}
int ImpressoraSimulada::EPSON_Fiscal_Imprimir_Mensagem(const QStringList& linhas)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Imprimir_Mensagem(%1)").arg(linhas.join(QLatin1Char(','))));
    KRAV_FORCADA("EPSON_Fiscal_Imprimir_Mensagem");
    if (!e_.ligada)
        return 1;
    // The lines are added as they come, without splitting, and saved by the `grava` inside
    // KRAV_EPSON. They stay in the buffer if EPSON_Fiscal_Fechar_Cupom is then refused, so a retry
    // of the close must not send them again.
    if (e_.cupomAberto)
        e_.texto += linhas;
    KRAV_EPSON(e_.cupomAberto);
}
int ImpressoraSimulada::EPSON_Fiscal_Fechar_Cupom(bool cortaPapel, bool adicional)
{
    chamadas_.append(QStringLiteral("EPSON_Fiscal_Fechar_Cupom(%1,%2)").arg(int(cortaPapel)).arg(int(adicional)));
    KRAV_FORCADA("EPSON_Fiscal_Fechar_Cupom");
    if (!e_.ligada)
        return 1;
    KRAV_EPSON(fechaCupom());
}
int ImpressoraSimulada::EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(const QString& numero)
{
    chamadas_.append(QStringLiteral("EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(%1)").arg(numero));
    KRAV_FORCADA("EPSON_NaoFiscal_Abrir_Relatorio_Gerencial");
    if (!e_.ligada)
        return 1;
    KRAV_EPSON(abreDocumento(e_.relatorioAberto));
}
int ImpressoraSimulada::EPSON_NaoFiscal_Imprimir_Linha(const QString& linha)
{
    chamadas_.append(QStringLiteral("EPSON_NaoFiscal_Imprimir_Linha(%1)").arg(linha));
    KRAV_FORCADA("EPSON_NaoFiscal_Imprimir_Linha");
    if (!e_.ligada)
        return 1;
    // Works for either non-fiscal document and keeps blank lines, since the text does not pass
    // through `acrescentaTexto`.
    if (e_.relatorioAberto || e_.vinculadoAberto)
        e_.texto << linha;
    KRAV_EPSON(e_.relatorioAberto || e_.vinculadoAberto);
}

int ImpressoraSimulada::ecfPagCancPag(int tipo, const QString& texto, const QString& valorCentavos, int a, int b)
{
    chamadas_.append(QStringLiteral("ecfPagCancPag(%1)")
                         .arg(argumentos({QString::number(tipo), texto, valorCentavos, QString::number(a),
                                          QString::number(b)})));
    KRAV_FORCADA("ecfPagCancPag");
    if (!e_.ligada)
        return 1;
    // Registers under "Dinheiro" whatever `tipo` and `texto` say; ecfPagamento is the call that
    // picks a form from the table.
    return registraPagamento(QStringLiteral("Dinheiro"), valorCentavos.toLongLong()) ? 0 : 3;
}
int ImpressoraSimulada::ecfImpLinha(const QString& linha)
{
    chamadas_.append(QStringLiteral("ecfImpLinha(%1)").arg(linha));
    KRAV_FORCADA("ecfImpLinha");
    if (!e_.ligada)
        return 1;
    // Adds to a coupon or a linked receipt; with neither open the line is dropped and the answer
    // is still 0.
    if (e_.cupomAberto || e_.vinculadoAberto)
        acrescentaTexto(linha);
    return 0;
}
int ImpressoraSimulada::ecfFimTrans(const QString& texto)
{
    chamadas_.append(QStringLiteral("ecfFimTrans(%1)").arg(texto));
    KRAV_FORCADA("ecfFimTrans");
    if (!e_.ligada)
        return 1;
    // One call ends both kinds of document: a linked receipt if one is open, otherwise the coupon.
    // The order of the tests does not matter, as the two cannot be open together. The text is only
    // logged; lines to print go through ecfImpLinha before.
    if (e_.vinculadoAberto)
        return fechaDocumento(e_.vinculadoAberto) == 1 ? 0 : 3;
    return fechaCupom() ? 0 : 3;
}
int ImpressoraSimulada::ecfInicCupomNFiscal(int tipo)
{
    chamadas_.append(QStringLiteral("ecfInicCupomNFiscal(%1)").arg(tipo));
    KRAV_FORCADA("ecfInicCupomNFiscal");
    return abreDocumento(e_.vinculadoAberto) ? 0 : 1;
}
int ImpressoraSimulada::ecfLineFeed(int tipo, int linhas)
{
    chamadas_.append(QStringLiteral("ecfLineFeed(%1,%2)").arg(tipo).arg(linhas));
    KRAV_FORCADA("ecfLineFeed");
    return e_.ligada ? 0 : 1;
}

// --- Receipts, reports and fiscal-memory readings ---------------------------------

int ImpressoraSimulada::Bematech_FI_AbreComprovanteNaoFiscalVinculado(const QString& forma, const QString& valor,
                                                                      const QString& numeroCupom)
{
    chamadas_.append(QStringLiteral("Bematech_FI_AbreComprovanteNaoFiscalVinculado(%1)")
                         .arg(argumentos({forma, valor, numeroCupom})));
    KRAV_FORCADA("Bematech_FI_AbreComprovanteNaoFiscalVinculado");
    return abreDocumento(e_.vinculadoAberto) ? 1 : 0;
}
int ImpressoraSimulada::Bematech_FI_UsaComprovanteNaoFiscalVinculado(const QString& texto)
{
    chamadas_.append(QStringLiteral("Bematech_FI_UsaComprovanteNaoFiscalVinculado(%1)").arg(texto));
    KRAV_FORCADA("Bematech_FI_UsaComprovanteNaoFiscalVinculado");
    if (!e_.ligada || !e_.vinculadoAberto)
        return 0;
    acrescentaTexto(texto);
    return 1;
}
int ImpressoraSimulada::Bematech_FI_RelatorioGerencial(const QString& texto)
{
    chamadas_.append(QStringLiteral("Bematech_FI_RelatorioGerencial(%1)").arg(texto));
    KRAV_FORCADA("Bematech_FI_RelatorioGerencial");
    // The first line opens the report.
    if (!e_.relatorioAberto && !abreDocumento(e_.relatorioAberto))
        return 0;
    acrescentaTexto(texto);
    return 1;
}
int ImpressoraSimulada::Bematech_FI_LeituraMemoriaFiscalData(const QString& inicio, const QString& fim)
{
    chamadas_.append(QStringLiteral("Bematech_FI_LeituraMemoriaFiscalData(%1,%2)").arg(inicio, fim));
    KRAV_FORCADA("Bematech_FI_LeituraMemoriaFiscalData");
    // Needed by `leituraMemoria` but not used here, because this call hands no text back; the
    // reading goes to the tape only. Dates that do not fit the format become invalid and are
    // refused.
    QStringList linhas;
    return leituraMemoria(QDate::fromString(inicio, QStringLiteral("dd/MM/yyyy")),
                          QDate::fromString(fim, QStringLiteral("dd/MM/yyyy")), linhas)
               ? 1
               : 0;
}
int ImpressoraSimulada::Daruma_FI_EfetuaFormaPagamentoDescricaoForma(const QString& forma, const QString& valor,
                                                                     const QString& descricao)
{
    chamadas_.append(QStringLiteral("Daruma_FI_EfetuaFormaPagamentoDescricaoForma(%1)")
                         .arg(argumentos({forma, valor, descricao})));
    KRAV_FORCADA("Daruma_FI_EfetuaFormaPagamentoDescricaoForma");
    // The description is joined to the form, so "Cartao" with "DEBITO" is registered as "Cartao
    // DEBITO"; a blank one leaves the form alone.
    const QString nome = descricao.trimmed().isEmpty() ? forma : forma + QStringLiteral(" ") + descricao.trimmed();
    return e_.ligada && registraPagamento(nome, leDecimal(valor, 2)) ? 1 : 0;
}
int ImpressoraSimulada::Daruma_FI_AbreRelatorioGerencial()
{
    KRAV_FORCADA("Daruma_FI_AbreRelatorioGerencial");
    return abreDocumento(e_.relatorioAberto) ? 1 : 0;
}
int ImpressoraSimulada::Daruma_FI_RelatorioGerencial(const QString& texto)
{
    chamadas_.append(QStringLiteral("Daruma_FI_RelatorioGerencial(%1)").arg(texto));
    KRAV_FORCADA("Daruma_FI_RelatorioGerencial");
    // Needs the report opened beforehand by Daruma_FI_AbreRelatorioGerencial, while
    // Bematech_FI_RelatorioGerencial opens it with the first text.
    if (!e_.ligada || !e_.relatorioAberto)
        return 0;
    acrescentaTexto(texto);
    return 1;
}
int ImpressoraSimulada::Daruma_FI_LeituraMemoriaFiscalData(const QString& inicio, const QString& fim)
{
    chamadas_.append(QStringLiteral("Daruma_FI_LeituraMemoriaFiscalData(%1,%2)").arg(inicio, fim));
    KRAV_FORCADA("Daruma_FI_LeituraMemoriaFiscalData");
    QStringList linhas;
    return leituraMemoria(QDate::fromString(inicio, QStringLiteral("dd/MM/yyyy")),
                          QDate::fromString(fim, QStringLiteral("dd/MM/yyyy")), linhas)
               ? 1
               : 0;
}
int ImpressoraSimulada::EPSON_Obter_Dados_MF_MFD(const QString& inicio, const QString& fim, int tipo, int a, int b,
                                                 int c, const QString& saida)
{
    chamadas_.append(QStringLiteral("EPSON_Obter_Dados_MF_MFD(%1)")
                         .arg(argumentos({inicio, fim, QString::number(tipo), QString::number(a), QString::number(b),
                                          QString::number(c), saida})));
    KRAV_FORCADA("EPSON_Obter_Dados_MF_MFD");
    if (!e_.ligada)
        return 1;
    QStringList linhas;
    // The dates come without separators here, day first: "05032024" is the fifth of March. Apart
    // from the tape, the lines are also written to a file below.
    const bool ok = leituraMemoria(QDate::fromString(inicio, QStringLiteral("ddMMyyyy")),
                                   QDate::fromString(fim, QStringLiteral("ddMMyyyy")), linhas);
    if (ok) {
        // The output names a file the printer's library writes; here, in
        // the printer's folder under the name's last part.
        QString nome = saida;
        // Takes what follows the last slash of either kind. With neither, both searches give -1
        // and the whole name is kept. A path ending in "\leitura" gives "leitura" and then
        // "leitura.txt"; one that ends in a slash leaves nothing and falls back to "saida".
        nome = nome.mid(qMax(nome.lastIndexOf(QLatin1Char('\\')), nome.lastIndexOf(QLatin1Char('/'))) + 1);
        // As the library does, a name without extension gets ".txt".
        if (!nome.isEmpty() && !nome.contains(QLatin1Char('.')))
            nome += QStringLiteral(".txt");
        QSaveFile f(QDir(pasta_).filePath(nome.isEmpty() ? QStringLiteral("saida") : nome));
        if (f.open(QIODevice::WriteOnly)) {
            f.write((linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            f.commit();
        }
    }
    KRAV_EPSON(ok);
}
int ImpressoraSimulada::ecfVenda_Item(const QString& codigo, const QString& descricao, const QString& inteiros,
                                      const QString& milesimos, const QString& precoCentavos, int aliquota)
{
    chamadas_.append(QStringLiteral("ecfVenda_Item(%1,%2)")
                         .arg(argumentos({codigo, descricao, inteiros, milesimos, precoCentavos}))
                         .arg(aliquota));
    KRAV_FORCADA("ecfVenda_Item");
    if (!e_.ligada)
        return 1;
    bool ok1 = false, ok2 = false, ok3 = false;
    // Whole units and thousandths come as separate texts: "2" and "500" give 2500 thousandths.
    const qint64 q = inteiros.toLongLong(&ok1) * 1000 + milesimos.toLongLong(&ok2);
    const qint64 preco = precoCentavos.toLongLong(&ok3);
    // The thousandths must be three characters, since "5" would otherwise count as 0.005 instead
    // of 0.500. This is tested before a coupon is opened, so bad arguments do not leave an empty
    // coupon behind.
    if (!ok1 || !ok2 || !ok3 || milesimos.size() != 3)
        return 4;
    if (!e_.cupomAberto && !abreCupom())
        return 2;
    return vendeItem({codigo.trimmed(), descricao.trimmed(), QString::number(aliquota), q, preco, 0, false}) ? 0 : 3;
}
int ImpressoraSimulada::ecfPagamento(int tipo, const QString& codigo, const QString& valorCentavos, int flag)
{
    chamadas_.append(QStringLiteral("ecfPagamento(%1)")
                         .arg(argumentos({QString::number(tipo), codigo, valorCentavos, QString::number(flag)})));
    KRAV_FORCADA("ecfPagamento");
    if (!e_.ligada)
        return 1;
    // The code is the position of the form counted from 1. A code that is not a number reads as 0
    // and, like one beyond the table, is registered as "Dinheiro".
    const int i = codigo.toInt();
    const QString forma = i >= 1 && i <= e_.formas.size() ? e_.formas[i - 1] : QStringLiteral("Dinheiro");
    return registraPagamento(forma, valorCentavos.toLongLong()) ? 0 : 3;
}

} // namespace krav
