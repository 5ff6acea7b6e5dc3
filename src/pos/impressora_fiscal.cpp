/*
 * Puts several families of fiscal receipt printer behind one interface, each class translating the
 * common operations into calls of one library and its return codes into plain results.
 * EscolheModeloEcf stores model, port and terminal-server flag in the context; impressoraAtual()
 * builds the matching printer from them, and the free functions near the end mostly work through
 * it. Failures are usually shown to the operator where they are detected, so many callers drop the
 * result. State shared outside the printer objects sits in estadoEcf(), which holds the last
 * BEMATECH reply line and the OperacaoLiberada flag, and in the rate tables of aliquotasEcf().
 */
#include "pos/impressora_fiscal.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/comandos_ecf.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

namespace krav {

namespace {

void mostra(const QString& texto) { dialogos().mostra(texto); }

// Serves both as a presized reply buffer for library calls and, with ten blanks, as the status
// value that stands for "could not be read".
QString brancos(int n) { return QString(n, QLatin1Char(' ')); }

// An empty string counts as blank too, so a slice taken past the end of a short reply is treated
// like an unused slot.
bool branco(const QString& t) { return t.trimmed().isEmpty(); }

// A refused BEMAFI32/MP2100 cancel is tried again while the printer answers
// without error, but not for ever: after this many refusals it is reported.
constexpr int kTentativasCancelamento = 3;
// The same bound for the payment-form reading of those models.
constexpr int kTentativasFormas = 3;

// A library call whose success is 1; otherwise its failure text is shown.
bool um(int r, const char* falha)
{
    // Success is exactly 1; 0 and negative codes alike show the same text, and the code itself is
    // not passed on.
    if (r == 1)
        return true;
    mostra(QString::fromUtf8(falha));
    return false;
}

// The retry loops of the on-line and error checks, on a given printer.
bool perguntaLigada(ImpressoraFiscal& imp, bool perguntar)
{
    // Each pass queries the printer again. With perguntar false there is a single query; with true
    // the loop has no limit and ends when the printer answers or the operator chooses anything but
    // Sim.
    for (;;) {
        if (imp.verificaLigada())
            return true;
        if (!perguntar || dialogos().confirma(QString::fromUtf8(kPerguntaImpressoraNaoResponde)) != Botao::Sim)
            return false;
    }
}

// The sense is the reverse of perguntaLigada: true means that the error is still there. Callers
// therefore combine the two as "not on-line or in error" before they give up.
bool perguntaErro(ImpressoraFiscal& imp, bool perguntar)
{
    for (;;) {
        if (!imp.verificaErro())
            return false;
        if (!perguntar || dialogos().confirma(QString::fromUtf8(kPerguntaImpressoraNaoResponde)) != Botao::Sim)
            return true;
    }
}

// The ST1 byte into positions 1-8 of the status, by descending thresholds.
void decodificaSt1(int st1, bool textosDaruma, bool textoPoucoPapel, QString& status, QString& textos)
{
    // The array index is also the position in the status string, and the weights must stay in
    // descending order because the decoding subtracts them one after the other.
    struct Bit {
        int valor;
        const char* daruma;
        const char* bematech;
    };
    static const Bit bits[] = {
        {128, "     Fim de Papel     ", "Fim de Papel"},
        {64, "  Impressora fiscal com pouco papel  ", "  Impressora fiscal com pouco papel  "},
        {32, "Erro no Relógio", "Erro no Relógio"},
        {16, "Impressora em Erro", "Impressora em Erro"},
        {8, "Primeiro Dado do Comando não foi ESC", "Primeiro Dado do Comando não foi ESC"},
        {4, "Comando Inexistente", "Comando Inexistente"},
        {2, "Cupom Fiscal Aberto", "Cupom Fiscal Aberto"},
        {1, "Número de Parâmetros Inválidos", "Número de Parâmetros Inválidos"},
    };
    // For st1 = 66 the weight 128 is passed over, 64 is taken and sets status[1], which leaves 2;
    // that is matched at index 6, sets status[6] and leaves 0.
    int resto = st1;
    for (int i = 0; i < 8; ++i) {
        if (resto < bits[i].valor)
            continue;
        resto -= bits[i].valor;
        status[i] = QLatin1Char('1');
        // The flag in the status is already set at this point; only the low-paper message is held
        // back for callers that do not want it.
        if (bits[i].valor == 64 && !textoPoucoPapel)
            continue;
        textos += QString::fromUtf8(textosDaruma ? bits[i].daruma : bits[i].bematech) + QStringLiteral("\r");
    }
}

// Step shared by FS600, MP2100 and BEMAFI32: act on the ten-character status.
bool fechaPorStatus(ImpressoraFiscal& imp)
{
    // The error query runs only after the printer has answered, and a printer that stays silent or
    // in error ends the closing before a document is touched.
    if (!perguntaLigada(imp, true) || perguntaErro(imp, true))
        return false;
    QString textos;
    const QString s = imp.status(textos);
    // The decoded texts are shown even when there turns out to be nothing to close.
    if (!textos.isEmpty())
        mostra(textos);
    // Ten blanks mean that the state could not be read, so nothing is closed on a guess. A single
    // blank at position 8 or 9 is not '1' and merely skips that document.
    if (branco(s))
        return false;
    // Position 6 is weight 2 of ST1, the open coupon. The result of the cancel does not stop the
    // sequence, whereas a failure to close either of the two documents below does.
    if (s.at(6) == QLatin1Char('1'))
        imp.cancelaCupom(Origem::Caixa, Cancelamento::CupomAberto);
    if (s.at(8) == QLatin1Char('1') && !imp.fechaRelatorioGerencial())
        return false;
    if (s.at(9) == QLatin1Char('1') && !imp.fechaComprovanteVinculado())
        return false;
    return true;
}

QString primeiraLinha(const QString& arquivo)
{
    QFile f(arquivo);
    // A file that cannot be opened gives the same empty result as one whose first line is empty;
    // callers cannot tell the two apart.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray l = f.readLine();
    while (l.endsWith('\n') || l.endsWith('\r'))
        l.chop(1);
    // Latin-1 turns each byte into one character, so the fixed offsets that callers cut from the
    // line remain byte offsets of the file.
    return QString::fromLatin1(l);
}

// The BEMATECH reply file of the station folder into RetornoBematech.
bool leRetornoMp20()
{
    const QString arq = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("MP20FI.RET"));
    if (arq.isEmpty()) {
        // RetornoBematech keeps the previous reply on this path, so a caller must check the result
        // before it relies on the text.
        mostra(QStringLiteral("Arquivo De Retorno Nao Foi Encontrado"));
        return false;
    }
    // Finding the file is enough to set the flag; the content of the line is not examined here.
    estadoEcf().OperacaoLiberada = true;
    estadoEcf().RetornoBematech = primeiraLinha(arq);
    return true;
}

// Names of `largura` characters every `passo` characters from `inicio`
// (0-based), trimmed.
QStringList fatia(const QString& t, int inicio, int passo, int largura, int maximo)
{
    QStringList nomes;
    // A slot that would run past the end is dropped, not shortened: 40 characters with step and
    // width 16 give the slots at 0 and 16, since 32 + 16 exceeds 40. Blank slots stay in the list
    // as empty strings and also count towards maximo, so the caller decides whether to skip them
    // or stop there.
    for (int p = inicio; nomes.size() < maximo && p + largura <= t.size(); p += passo)
        nomes << t.mid(p, largura).trimmed();
    return nomes;
}

QString listaFormas(const QStringList& descricoes, int largura, const QString& separador)
{
    QString lista;
    // The text is cut first because leftJustified by default pads but does not shorten. With width
    // 16, "Dinheiro" gets eight blanks and then the separator. No descriptions give an empty
    // string, which the callers take as nothing to program.
    for (const QString& d : descricoes)
        lista += d.left(largura).leftJustified(largura, QLatin1Char(' ')) + separador;
    return lista;
}

// --- SCHALTER2, SCHALTER30 ---------------------------------------------------

class ModeloSchalter final : public ImpressoraFiscal {
public:
    // This family reports success as 0 and delivers its readings as text, in which the word "Erro"
    // marks a failure. The library is held by reference and has to outlive the object.
    ModeloSchalter(QString modelo, QString porta, BibliotecaSchalter& lib)
        : modelo_(std::move(modelo)), porta_(std::move(porta)), lib_(lib) {}
    QString modelo() const override { return modelo_; }

    bool leituraX(Origem) override
    {
        // The port is selected anew before the command, so these operations do not depend on an
        // earlier abrePorta call.
        if (!selecionaPorta(QStringLiteral("COM1 erro: "), QStringLiteral("COM2 erro: ")))
            return false;
        return resultado(lib_.ecfLeituraX(QString()), QStringLiteral("ECF erro: "));
    }
    bool reducaoZ(Origem) override
    {
        if (!selecionaPorta(QStringLiteral("COM1 erro: "), QStringLiteral("COM2 erro : ")))
            return false;
        return resultado(lib_.ecfReducaoZ(QString()), QStringLiteral("ECF erro: "));
    }
    bool cancelaCupom(Origem origem, Cancelamento qual) override
    {
        if (!selecionaPorta(QStringLiteral("COM1 erro: "), QStringLiteral("COM2 erro : ")))
            return false;
        // Only a menu request for the last coupon cancels a finished document; every other
        // combination of origin and kind cancels the sale.
        const int r = origem == Origem::Menu && qual == Cancelamento::UltimoCupom ? lib_.ecfCancDoc(QString())
                                                                                  : lib_.ecfCancVenda(QString());
        return resultado(r, QStringLiteral("Retorno: "));
    }
    NumeroCupom numeroCupom() override
    {
        const QString t = lib_.ecfStatusCupom();
        if (t.contains(QLatin1String("Erro"))) {
            dialogos().erro(t.left(7));
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        // The six characters from offset 5 are returned as read, without the 1 that the SWEDA,
        // BEMATECH, BEMAFI32 and EPSON readings add.
        return {NumeroCupom::Situacao::Lido, t.mid(5, 6).trimmed().toInt()};
    }
    std::optional<Moeda> valorAPagarCupom() override
    {
        // The empty result covers a model that does not offer the total as well as a reading that
        // failed.
        if (modelo_ != QLatin1String("SCHALTER30"))
            return std::nullopt;
        const QString t = lib_.ecfStatusCupom();
        if (t.contains(QLatin1String("Erro"))) {
            dialogos().erro(t.left(7));
            return std::nullopt;
        }
        // Characters 26 to 46: the total in cents, with blanks and commas.
        bool ok = false;
        const qint64 centavos = t.mid(25, 21).remove(QLatin1Char(' ')).remove(QLatin1Char(',')).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // A cent is handed over as 100 units: "12,34" loses its comma, becomes 1234 cents and is
        // passed as 123400.
        return Moeda::deUnidades(centavos * 100);
    }
    NumeroCupom numeroCupomNota() override
    {
        // The printer state is asked before the number, and a failure here also clears
        // OperacaoLiberada, which numeroCupom() leaves alone in this class.
        const QString t = lib_.ecfStatusImp();
        if (t.contains(QLatin1String("Erro"))) {
            mostra(QStringLiteral("ECF erro número: ") + t.mid(6, 4));
            estadoEcf().OperacaoLiberada = false;
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        return numeroCupom();
    }
    NumeroCupom numeroCupomCaixa() override { return numeroCupomNota(); }
    // SCHALTER30 gets 0 without a library call, the value this class treats as success elsewhere.
    int imprimeCabecalhoCupom() override { return modelo_ == QLatin1String("SCHALTER2") ? lib_.ecfImpCab(0) : 0; }
    bool carregaAliquotas(AliquotasEcf& tabela, const QStringList&) override
    {
        const QString erroPorta = QStringLiteral("Erro informado: ");
        // The rounding rule is set before the port is tried, so it stays in the context even when
        // the rest of the loading fails.
        if (modelo_ == QLatin1String("SCHALTER30"))
            contexto().RegraArredondamento = QStringLiteral("ABNT 5891");
        if (!selecionaPorta(erroPorta, erroPorta))
            return false;
        if (modelo_ == QLatin1String("SCHALTER2")) {
            const QString t = lib_.ecfLeituraXSerial();
            if (porta_ == QLatin1String("2") && t.contains(QLatin1String("Erro"))) {
                mostra(QStringLiteral("ECF erro: ") + t.left(7));
                return false;
            }
            // Ten rates lie 41 characters apart in the text of the reading. Two digits come from
            // 172 + 41k and two from 175 + 41k, passing over the separator at 174 + 41k; "18,00"
            // becomes "1800" and is stored as 18.0. A blank slot leaves its table entry unchanged.
            for (int k = 0; k < 10; ++k) {
                const QString d = t.mid(172 + 41 * k, 2) + t.mid(175 + 41 * k, 2);
                if (!branco(d))
                    tabela.TabelaAliquotasEcf[k].taxa = d.toInt() / 100.0;
            }
            return true;
        }
        // SCHALTER30 is asked slot by slot. The slot number remains the table index, so gaps are
        // preserved, and an error part-way leaves the entries already read in the table.
        for (int j = 0; j < 16; ++j) {
            const QString t = lib_.ecfStatusAliquotas(j);
            if (t.contains(QLatin1String("Erro"))) {
                mostra(QStringLiteral("ECF erro: ") + t.left(7));
                return false;
            }
            // Only slots marked T carry a rate to store; its digits again stand on both sides of a
            // one-character separator, at offset 4.
            if (t.mid(1, 1) == QLatin1String("T")) {
                const QString d = t.mid(2, 2) + t.mid(5, 2);
                if (!branco(d))
                    tabela.TabelaAliquotasEcf[j].taxa = d.toInt() / 100.0;
            }
        }
        return true;
    }

private:
    bool selecionaPorta(const QString& erroCom1, const QString& erroCom2)
    {
        // The library counts ports from 0 and confirms by returning the number it was given, so
        // "1" expects 0 and "2" expects 1. Another port value selects nothing and is reported as
        // success.
        if (porta_ == QLatin1String("1")) {
            const int r = lib_.ChangePort(0);
            if (r != 0) {
                mostra(erroCom1 + QString::number(r));
                return false;
            }
        } else if (porta_ == QLatin1String("2")) {
            const int r = lib_.ChangePort(1);
            if (r != 1) {
                mostra(erroCom2 + QString::number(r));
                return false;
            }
        }
        return true;
    }
    static bool resultado(int r, const QString& prefixo)
    {
        // Zero is success here, the opposite of um(), so the two helpers cannot be swapped.
        if (r == 0)
            return true;
        mostra(prefixo + QString::number(r));
        return false;
    }

    QString modelo_;
    QString porta_;
    BibliotecaSchalter& lib_;
};

// --- BEMATECH (raw commands) --------------------------------------------------

class ModeloBematech final : public ImpressoraFiscal {
public:
    // Commands go out as raw strings, and replies come back through files in the station folder
    // rather than through the call. A reading is therefore a FormataTX followed by leRetornoMp20
    // or LeStatusBematech, and the next reading overwrites the reply.
    ModeloBematech(QString porta, BibliotecaMp20& lib) : porta_(std::move(porta)), lib_(lib) {}
    QString modelo() const override { return QStringLiteral("BEMATECH"); }

    bool abrePorta() override
    {
        if (lib_.IniPortaStr(QStringLiteral("COM") + porta_))
            return true;
        mostra(QStringLiteral("Erro ao Inicializar Porta Da BEMATECH."));
        return false;
    }
    void fechaPorta() override
    {
        if (!lib_.FechaPorta())
            mostra(QStringLiteral("Erro ao tentar liberar porta BEMATECH."));
    }
    bool leituraX(Origem) override { return envia(comandos::bematech(QStringLiteral("06"))); }
    // The command carries the computer's date and time at the moment of the call.
    bool reducaoZ(Origem) override { return envia(comandos::bematechReducaoZ(QDateTime::currentDateTime())); }
    bool cancelaCupom(Origem, Cancelamento) override { return envia(comandos::bematech(QStringLiteral("14"))); }

    NumeroCupom numeroCupomNota() override
    {
        // The port is opened here as well, so the reading does not rely on abrePorta having been
        // called before.
        if (!lib_.IniPortaStr(QStringLiteral("COM") + porta_)) {
            mostra(QStringLiteral("Erro ao inicializar porta."));
            estadoEcf().OperacaoLiberada = false;
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        lib_.FormataTX(comandos::bematech(QStringLiteral("19")));
        // This puts the line of STATUS.RET into RetornoBematech, which the test below examines
        // from its twelfth character on.
        LeStatusBematech();
        if (estadoEcf().RetornoBematech.mid(11, 19) == QLatin1String("Cupom fiscal aberto")) {
            // A coupon left open is paid and cancelled before the number is read.
            lib_.FormataTX(comandos::bematech(QStringLiteral("29")));
            // The reply to command 29 becomes part of the payment command that follows, so it has
            // to be fetched before another reading replaces it.
            leRetornoMp20();
            lib_.FormataTX(QString(QChar(27)) + QStringLiteral("|10|XXXX|") + estadoEcf().RetornoBematech +
                           QStringLiteral("|d|00000000000000| |") + QChar(27));
            // The wait of five seconds separates the payment from the cancel. It goes through
            // esperaEcf(), so it can be replaced without touching this sequence.
            esperaEcf()(5000);
            lib_.FormataTX(comandos::bematech(QStringLiteral("14")));
        }
        // From here on RetornoBematech holds the reply to the number command, no longer the status
        // line.
        return numeroCupom();
    }
    NumeroCupom numeroCupom() override
    {
        // The reply file is read only if the command was not refused. Otherwise the text parsed
        // below is an older reply, and ok keeps it from being returned as a number.
        bool ok = lib_.FormataTX(comandos::bematech(QStringLiteral("30"))) != 1 && leRetornoMp20();
        const QString n = estadoEcf().RetornoBematech.left(6).trimmed();
        bool numero = false;
        const int v = n.toInt(&numero);
        if (!ok || !numero) {
            mostra(QStringLiteral("Nao Consegui Ler Ultimo Cupom"));
            estadoEcf().OperacaoLiberada = false;
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        // The printer gives the last number and the result is the next one: "000123" is returned
        // as 124.
        return {NumeroCupom::Situacao::Lido, v + 1};
    }
    std::optional<QStringList> formasPagamento() override
    {
        lib_.FormataTX(comandos::bematech(QStringLiteral("35"), {QStringLiteral("32")}));
        if (!leRetornoMp20())
            return std::nullopt;
        // The first character of the reply is not part of the names, which follow in fields of 16;
        // unused fields are then removed from anywhere in the list.
        QStringList nomes = fatia(estadoEcf().RetornoBematech.mid(1), 0, 16, 16, 50);
        nomes.removeAll(QString());
        return nomes;
    }
    bool programaFormasPagamento(const QStringList& descricoes) override
    {
        // One command is sent for each description, and the return codes are not evaluated, so the
        // result is true even for an empty list.
        for (const QString& d : descricoes)
            lib_.FormataTX(comandos::bematechFormaPagamento(d));
        return true;
    }
    bool carregaAliquotas(AliquotasEcf& tabela, const QStringList& formas) override
    {
        const int r = lib_.FormataTX(comandos::bematech(QStringLiteral("26")));
        // A nonzero code is shown but does not end the loading; whether the rates can be used is
        // decided by the content of the reply file.
        if (r != 0)
            mostra(QStringLiteral("Erro: ") + QString::number(r));
        leRetornoMp20();
        const QString t = estadoEcf().RetornoBematech;
        if (branco(t.mid(1, 64))) {
            mostra(QStringLiteral("Tabela de aliquotas de icms da BEMATECH vazia"));
            return false;
        }
        for (int k = 0; k < 16; ++k) {
            // Four digits with two implied decimals: "1800" is stored as 18.0. A blank slot keeps
            // the entry that the table had before.
            const QString d = t.mid(2 + 4 * k, 4);
            if (!branco(d))
                tabela.TabelaAliquotasEcf[k].taxa = d.trimmed().toInt() / 100.0;
        }
        // The payment forms are sent only once a rate table has been found. The other models here
        // that load rates ignore this argument.
        programaFormasPagamento(formas);
        return true;
    }

private:
    bool envia(const QString& comando)
    {
        // For FormataTX the value 1 is the failure, so this test must not be replaced by um().
        if (lib_.FormataTX(comando) != 1)
            return true;
        mostra(QStringLiteral("Erro de comunicação física."));
        return false;
    }

    QString porta_;
    BibliotecaMp20& lib_;
};

// --- SWEDA -----------------------------------------------------------------------

class ModeloSweda final : public ImpressoraFiscal {
public:
    // The viaTs flag selects between the local calls and the remote ones, which need a handle. The
    // port number is used only when opening locally.
    ModeloSweda(QString porta, bool viaTs, BibliotecaSweda& lib) : porta_(std::move(porta)), viaTs_(viaTs), lib_(lib) {}
    QString modelo() const override { return QStringLiteral("SWEDA"); }

    bool abrePorta() override
    {
        bool ok;
        if (viaTs_) {
            const int h = lib_.AbrePortaRemota(0, 5, 1, 1);
            // The handle lives in the context and not in the object, so that another ModeloSweda,
            // such as the one FechaPortaEcf creates, can close the same port. It is stored before
            // its range is checked.
            contexto().HandlePortaSweda = h;
            // A handle from 0 to 48 counts as open, while the local call below reports success as
            // 0.
            ok = h >= 0 && h <= 48;
        } else {
            ok = lib_.AbrePorta(porta_.toInt(), 5, 1, 1) == 0;
        }
        if (!ok)
            mostra(QStringLiteral("Erro ao abrir porta da ECF SWEDA."));
        return ok;
    }
    void fechaPorta() override
    {
        if (viaTs_)
            lib_.FechaPortaRemota(contexto().HandlePortaSweda);
        else
            lib_.FechaPortaLocal();
    }
    // The layer ignores what SWEDA answers to these.
    bool leituraX(Origem) override { envia(QStringLiteral("13N")); return true; }
    bool reducaoZ(Origem) override { envia(QStringLiteral("14N")); return true; }
    bool cancelaCupom(Origem, Cancelamento) override { envia(QStringLiteral("05")); return true; }

    NumeroCupom numeroCupom() override
    {
        QString r;
        envia(QStringLiteral("271"), &r);
        QString n = r.mid(13, 4).trimmed();
        // With ST200.TXT in the station folder the number is taken from the reply to 27H, six
        // characters at offset 72, but only if the first reading was not blank. The second reply
        // overwrites the first in r.
        if (caminhos::existeSemCaixa(caminhos::estacao(), QStringLiteral("ST200.TXT")) && !n.isEmpty()) {
            envia(QStringLiteral("27H"), &r);
            n = r.mid(72, 6).trimmed();
        }
        bool numero = false;
        const int v = n.toInt(&numero);
        // An empty text fails the conversion too, so a missing reply is reported as a failure and
        // not as coupon 1.
        if (!numero) {
            mostra(QStringLiteral("Nao Consegui Ler Ultimo Cupom"));
            estadoEcf().OperacaoLiberada = false;
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        return {NumeroCupom::Situacao::Lido, v + 1};
    }
    std::optional<QStringList> formasPagamento() override
    {
        QStringList nomes;
        QString r;
        // A nonzero code is shown to the operator, yet whatever arrived in r is still searched for
        // names.
        int c = envia(QStringLiteral("295"), &r);
        if (c != 0)
            mostra(QStringLiteral("Erro: ") + QString::number(c));
        // The length test is needed because mid() on a short reply gives an empty string, which
        // also differs from a blank. This page yields up to three names and the next one up to
        // seven.
        if (r.mid(36, 1) != QLatin1String(" ") && r.size() > 36)
            nomes << fatia(r, 36, 16, 15, 3);
        c = envia(QStringLiteral("296"), &r);
        if (c != 0)
            mostra(QStringLiteral("Erro: ") + QString::number(c));
        if (r.mid(7, 1) != QLatin1String(" ") && r.size() > 7)
            nomes << fatia(r, 8, 16, 15, 7);
        nomes.removeAll(QString());
        return nomes;
    }
    bool programaFormasPagamento(const QStringList& descricoes) override
    {
        // Names are laid end to end in fields of 15 without a separator, so the exact width is
        // what keeps them apart.
        const QString lista = listaFormas(descricoes, 15, QString());
        if (!lista.isEmpty())
            envia(QStringLiteral("39") + lista);
        return true;
    }
    bool carregaAliquotas(AliquotasEcf& tabela, const QStringList&) override
    {
        QString r;
        int c = envia(QStringLiteral("293"), &r);
        if (c != 0)
            mostra(QStringLiteral("Erro de comunicação: ") + QString::number(c));
        // This looks at the reply text, not at the return code: a nonzero code above is only
        // shown, while these two replies end the loading.
        if (r.startsWith(QLatin1String(".-P0002}"))) {
            mostra(QStringLiteral("Erro de timeout - comunicação"));
            return false;
        }
        if (r.startsWith(QLatin1String(".-P0006}"))) {
            mostra(QStringLiteral("Impressora não responde - status"));
            return false;
        }
        // The padding makes an empty reply compare equal to three blanks, so it is treated as an
        // empty table as well.
        if (r.mid(48, 3).leftJustified(3, QLatin1Char(' ')) == QLatin1String("   ")) {
            mostra(QStringLiteral("Tabela de aliquotas de icms da SWEDA vazia"));
            return false;
        }
        // The sixteen rates are spread over three replies: 293 fills entries 0 to 3, 294 fills 4
        // to 11 and 295 fills 12 to 15.
        leSlots(r, 49, 0, 4, tabela);
        for (const auto& [pagina, primeira, quantas] : {std::tuple{QStringLiteral("294"), 4, 8}, std::tuple{QStringLiteral("295"), 12, 4}}) {
            c = envia(pagina, &r);
            if (c != 0)
                mostra(QStringLiteral("Erro: ") + QString::number(c));
            leSlots(r, 2, primeira, quantas, tabela);
        }
        return true;
    }

private:
    // Slot m: a 3-character mark at inicio + 7m (1-based), then the rate's
    // four digits.
    static void leSlots(const QString& r, int inicio, int primeira, int quantas, AliquotasEcf& tabela)
    {
        for (int m = 0; m < quantas; ++m) {
            // The start is converted to 0-based. With inicio 49, slot 1 begins at 48 + 7 = 55, so
            // its mark is at 55 to 57 and its digits at 58 to 61.
            const int p = inicio - 1 + 7 * m;
            // A slot without a mark is skipped but keeps its number, so later rates do not move up
            // and the entry retains its former value.
            if (branco(r.mid(p, 3)))
                continue;
            QString d = r.mid(p + 3, 4);
            d.remove(QLatin1Char(' '));
            tabela.TabelaAliquotasEcf[primeira + m].taxa = d.toInt() / 100.0;
        }
    }
    // Command and reply are kept as a pair: the reply is read, up to 512 characters, even when the
    // caller passes no pointer for it. The return value is that of the sending call, not of the
    // reading.
    int envia(const QString& corpo, QString* resposta = nullptr)
    {
        const QString comando = comandos::sweda(corpo);
        QString r;
        int c;
        if (viaTs_) {
            c = lib_.EnviaComandoRemoto(contexto().HandlePortaSweda, comando);
            lib_.LeRespostaRemota(contexto().HandlePortaSweda, r, 512);
        } else {
            c = lib_.EnviaComando(comando);
            lib_.LeResposta(r, 512);
        }
        if (resposta)
            *resposta = r;
        return c;
    }

    QString porta_;
    bool viaTs_;
    BibliotecaSweda& lib_;
};

// --- DARUMA345, FS600 ---------------------------------------------------------------

class ModeloDaruma final : public ImpressoraFiscal {
public:
    // Two models share this library, with success reported as 1. For DARUMA345 the state queries
    // are answered without asking the printer; fs600() decides where that happens.
    ModeloDaruma(QString modelo, BibliotecaDaruma& lib) : modelo_(std::move(modelo)), lib_(lib) {}
    QString modelo() const override { return modelo_; }

    bool leituraX(Origem) override { return um(lib_.Daruma_FI_LeituraX(), "Erro na emissão da leitura x"); }
    bool reducaoZ(Origem) override
    {
        return um(lib_.Daruma_FI_ReducaoZ(QStringLiteral(" "), QStringLiteral(" ")), "Erro na emissão da reducao z");
    }
    bool cancelaCupom(Origem, Cancelamento) override { return um(lib_.Daruma_FI_CancelaCupom(), "Erro no fechamento do cupom"); }

    bool verificaLigada() override { return !fs600() || lib_.Daruma_FI_VerificaImpressoraLigada() == 1; }
    bool verificaErro() override
    {
        if (!fs600())
            return false;
        int ack = 0, st1 = 0, st2 = 0;
        // A failed query counts as an error, and so does ST1 from 128 up, the end-of-paper weight.
        // Lower weights such as low paper or an open coupon do not, so an open coupon can still be
        // cancelled.
        return lib_.Daruma_FI_VerificaEstadoImpressora(ack, st1, st2) != 1 || st1 >= 128;
    }
    QString status(QString& textos) override
    {
        if (!fs600())
            return QStringLiteral("0000000000");
        int ack = 0, st1 = 0, st2 = 0;
        if (lib_.Daruma_FI_VerificaEstadoImpressora(ack, st1, st2) != 1)
            return brancos(10);
        QString s = QStringLiteral("0000000000");
        decodificaSt1(st1, true, true, s, textos);
        // The assignment inside the argument resets the member buffer to two blanks and passes
        // that same member to the library. estadoDocumento then reads the answer from it, so the
        // two queries have to remain separate statements.
        s[8] = estadoDocumento(lib_.Daruma_FI_StatusRelatorioGerencial(buf2_ = brancos(2)));
        s[9] = estadoDocumento(lib_.Daruma_FI_StatusComprovanteNaoFiscalVinculado(buf2_ = brancos(2)));
        return s;
    }
    // DARUMA345 reports success without closing anything; FS600 goes through the shared status
    // step.
    bool fechaDocumentosAbertos() override { return !fs600() || fechaPorStatus(*this); }
    bool fechaRelatorioGerencial() override { return lib_.Daruma_FI_FechaRelatorioGerencial() == 1; }
    bool fechaComprovanteVinculado() override { return lib_.Daruma_FI_FechaComprovanteNaoFiscalVinculado() == 1; }

    NumeroCupom numeroCupom() override
    {
        QString buf = brancos(6);
        if (lib_.Daruma_FI_NumeroCupom(buf) != 1) {
            mostra(QStringLiteral("Nao consegui ler numero do cupom"));
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        // The number is returned as the printer gives it, without the 1 added for BEMAFI32 and
        // MP2100.
        return {NumeroCupom::Situacao::Lido, buf.trimmed().toInt()};
    }
    std::optional<QStringList> formasPagamento() override
    {
        // Sixteen slots of 17 characters, 16 for the name and one between names, take 272 of the
        // 275.
        QString buf = brancos(275);
        const int r = lib_.Daruma_FI_VerificaDescricaoFormasPagamento(buf);
        if (r != 1) {
            mostra(QStringLiteral("Erro: ") + QString::number(r));
            return std::nullopt;
        }
        QStringList nomes;
        for (int i = 0; i < 16; ++i) {
            const QString slot = buf.mid(17 * i, 16);
            // The first slot starting with this text ends the list, and the slots after it are not
            // looked at.
            if (slot.startsWith(QLatin1String("Pagamento Tipo")))
                break;
            nomes << slot.trimmed();
        }
        return nomes;
    }
    bool programaFormasPagamento(const QStringList& descricoes) override
    {
        const QString lista = listaFormas(descricoes, 16, QStringLiteral(";"));
        return lista.isEmpty() || um(lib_.Daruma_FI_ProgramaFormasPagamento(lista), "Erro no cadastro das formas de pagamento");
    }
    bool carregaAliquotas(AliquotasEcf& tabela, const QStringList&) override
    {
        // The library is asked directly because verificaLigada() would answer true for DARUMA345
        // without a query.
        int r = lib_.Daruma_FI_VerificaImpressoraLigada();
        if (r != 1) {
            mostra(QStringLiteral("IMPRESSORA DESLIGADA ") + QString::number(r));
            return false;
        }
        QString buf = brancos(300);
        r = lib_.Daruma_FI_LerAliquotasComIndice(buf);
        if (r != 1) {
            mostra(QStringLiteral("Impressora fiscal desligada ") + QString::number(r));
            return false;
        }
        int par = 0;
        // Fifty slots of six characters fill the buffer of 300. par advances only on slots that
        // start with T, so accepted rates are stored without gaps, and it stops at 16.
        for (int slot = 0; slot < 50 && par < 16; ++slot) {
            const QString t = buf.mid(6 * slot, 6);
            if (!t.startsWith(QLatin1Char('T')))
                continue;
            // Rates are kept here as text and in the index table, not as numbers: "T01800" is
            // split into "T0" and "1800".
            tabela.IndicesAliquotasEcf[par].codigo = t.left(2);
            tabela.IndicesAliquotasEcf[par].taxa = t.mid(2, 4);
            ++par;
        }
        return true;
    }

private:
    bool fs600() const { return modelo_ == QLatin1String("FS600"); }
    QChar estadoDocumento(int r)
    {
        if (r != 1) {
            mostra(QStringLiteral("Não foi possível verificar status da impressora"));
            // A blank marks this one document as unknown, so fechaPorStatus will not try to close
            // it.
            return QLatin1Char(' ');
        }
        return buf2_.startsWith(QLatin1Char('1')) ? QLatin1Char('1') : QLatin1Char('0');
    }

    QString modelo_;
    BibliotecaDaruma& lib_;
    QString buf2_;
};

// --- BEMAFI32, MP2100 ------------------------------------------------------------------

class ModeloBemafi final : public ImpressoraFiscal {
public:
    // On a terminal server the replies are fetched with a second call,
    // Bematech_FI_LeArquivoRetorno, instead of being taken from the buffer of the first. The
    // readings below therefore have a separate step for viaTs_.
    ModeloBemafi(QString modelo, QString porta, bool viaTs, BibliotecaBemafi& lib)
        : modelo_(std::move(modelo)), porta_(std::move(porta)), viaTs_(viaTs), lib_(lib) {}
    QString modelo() const override { return modelo_; }

    bool abrePorta() override
    {
        // The opening call takes no port number; porta_ serves only for the message.
        if (lib_.Bematech_FI_AbrePortaSerial() == 1)
            return true;
        mostra(QStringLiteral("Erro ao abrir porta ") + porta_);
        return false;
    }
    void fechaPorta() override { lib_.Bematech_FI_FechaPortaSerial(); }

    bool leituraX(Origem) override { return um(lib_.Bematech_FI_LeituraX(), "Erro na emissão da leitura x"); }
    bool reducaoZ(Origem origem) override
    {
        if (origem == Origem::Menu)
            return um(lib_.Bematech_FI_ReducaoZ(QStringLiteral(" "), QStringLiteral(" ")), "Erro na emissão da reducao z");
        if (mp2100())
            return true;  // the till's operation has no Z reduction for MP2100
        return um(lib_.Bematech_FI_ReducaoZ(QString(), QString()), "Erro na emissão da reducao z");
    }
    bool cancelaCupom(Origem origem, Cancelamento) override
    {
        // The menu makes a single attempt without the on-line and error questions. The till goes
        // through the loop below, which may ask the operator before each attempt.
        if (origem == Origem::Menu)
            return um(lib_.Bematech_FI_CancelaCupom(), "Erro no fechamento do cupom");
        for (int tentativa = 0; tentativa < kTentativasCancelamento; ++tentativa) {
            // Giving up here returns false without the closing message, which is shown only when
            // all the attempts were refused.
            if (!perguntaLigada(*this, true) || perguntaErro(*this, true))
                return false;
            if (lib_.Bematech_FI_CancelaCupom() == 1)
                return true;
        }
        mostra(QStringLiteral("Erro no fechamento do cupom"));
        return false;
    }

    bool verificaLigada() override
    {
        int r = 0;
        // All five queries are made even if an earlier one succeeds, and only the last answer
        // counts.
        for (int i = 0; i < 5; ++i)
            r = lib_.Bematech_FI_VerificaImpressoraLigada();
        return r == 1;
    }
    bool verificaErro() override
    {
        int ack = 0, st1 = 0, st2 = 0;
        return lib_.Bematech_FI_VerificaEstadoImpressora(ack, st1, st2) != 1 || st1 >= 128;
    }
    QString status(QString& textos) override
    {
        int ack = 0, st1 = 0, st2 = 0;
        if (lib_.Bematech_FI_VerificaEstadoImpressora(ack, st1, st2) != 1)
            return brancos(10);
        QString s = QStringLiteral("0000000000");
        decodificaSt1(st1, false, mp2100(), s, textos);
        if (mp2100()) {
            int estendido = 0;
            // Without the extended status the positions taken from ST1 are still valid, so only 8
            // and 9 are blanked.
            if (lib_.Bematech_FI_StatusEstendidoMFD(estendido) != 1) {
                s[8] = s[9] = QLatin1Char(' ');
                return s;
            }
            int resto = estendido;
            // The higher weights are removed so that what is left lies between 0 and 7. An
            // extended status of 68 loses 64, and the remaining 4 marks position 8.
            for (int v : {128, 64, 32, 16, 8})
                if (resto >= v)
                    resto -= v;
            if (resto >= 4) {
                s[8] = QLatin1Char('1');
                resto -= 4;
            }
            // Either of the two lowest weights marks position 9. BEMAFI32 does not reach this
            // block, so its positions 8 and 9 stay '0' and the shared closing step acts only on an
            // open coupon.
            if (resto >= 2 || resto >= 1)
                s[9] = QLatin1Char('1');
        }
        return s;
    }
    bool fechaDocumentosAbertos() override { return fechaPorStatus(*this); }
    bool fechaRelatorioGerencial() override { return lib_.Bematech_FI_FechaRelatorioGerencial() == 1; }
    bool fechaComprovanteVinculado() override { return lib_.Bematech_FI_FechaComprovanteNaoFiscalVinculado() == 1; }

    NumeroCupom numeroCupom() override
    {
        QString buf = brancos(6);
        int r = lib_.Bematech_FI_NumeroCupom(buf);
        // The printer's answer is checked apart from the return code of the call, which is tested
        // further down, after the terminal-server step may have replaced it.
        if (!retornoOk()) {
            mostra(QStringLiteral("Nao consegui ler numero do cupom"));
            estadoEcf().OperacaoLiberada = false;
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        if (viaTs_)
            r = lib_.Bematech_FI_LeArquivoRetorno(buf);
        if (r != 1)
            return {NumeroCupom::Situacao::Falhou, 0};
        // The reading is the last number and the result is the next one, so "000041" gives 42.
        return {NumeroCupom::Situacao::Lido, buf.trimmed().toInt() + 1};
    }
    std::optional<QStringList> formasPagamento() override
    {
        // A refused reading starts again from the on-line check, up to the bound. Using up the
        // attempts gives an empty result, which differs from a list without names.
        for (int tentativa = 0; tentativa < kTentativasFormas; ++tentativa) {
            if (!perguntaLigada(*this, true) || perguntaErro(*this, true))
                return std::nullopt;
            QString buf = brancos(3016);
            bool ok = lib_.Bematech_FI_VerificaFormasPagamento(buf) == 1 && retornoOk();
            if (ok && viaTs_)
                ok = lib_.Bematech_FI_LeArquivoRetorno(buf) == 1;
            if (!ok)
                continue;
            QStringList nomes;
            // Records are 58 characters long with the name in the first 16. The list ends at the
            // first blank name instead of skipping it, unlike the SWEDA and EPSON readings.
            for (const QString& n : fatia(buf, 0, 58, 16, 50)) {
                if (n.isEmpty())
                    break;
                nomes << n;
            }
            return nomes;
        }
        return std::nullopt;
    }
    bool programaFormasPagamento(const QStringList& descricoes) override
    {
        QString lista = listaFormas(descricoes, 16, QStringLiteral(";"));
        return lista.isEmpty() || um(lib_.Bematech_FI_VerificaFormasPagamento(lista), "Erro no cadastro das formas de pagamento");
    }
    bool carregaAliquotas(AliquotasEcf& tabela, const QStringList&) override
    {
        // Sixteen rates of four digits and the 15 separators between them make 79 characters.
        QString buf = brancos(79);
        lib_.Bematech_FI_RetornoAliquotas(buf);
        if (!leituraConfere(buf, "Erro na Leitura das aliquotas da BemaFI32"))
            return false;
        QString t = buf.trimmed();
        // An empty table is reported but does not end the loading; the service-tax indexes are
        // still read.
        if (t.isEmpty())
            mostra(QStringLiteral("Tabela de aliquotas de icms da BemaFI32 vazia"));
        for (int k = 0; k < 16; ++k) {
            // Four digits are read and five characters consumed, which passes over the separator:
            // "1800,1200" stores 18.0 in entry 0 and 12.0 in entry 1.
            const QString d = t.left(4);
            if (!branco(d))
                tabela.TabelaAliquotasEcf[k].taxa = d.trimmed().toInt() / 100.0;
            t = t.mid(5);
        }
        // Sixteen fields of two digits and a separator take 48 characters.
        buf = brancos(48);
        lib_.Bematech_FI_VerificaIndiceAliquotasIss(buf);
        if (!leituraConfere(buf, "Erro na Leitura das aliquotas de issqn da BemaFI32"))
            return false;
        t = buf.trimmed();
        for (int k = 0; k < 16; ++k) {
            if (!branco(t.left(3))) {
                const int n = t.left(2).toInt();
                // The indexes count from 1, so "02,05" marks entries 1 and 4. The range test keeps
                // a stray number from writing outside the table, and entries that are not listed
                // keep the mark they had.
                if (n >= 1 && n <= 16)
                    tabela.TabelaAliquotasEcf[n - 1].iss = 1;
            }
            t = t.mid(3);
        }
        return true;
    }

private:
    bool mp2100() const { return modelo_ == QLatin1String("MP2100"); }
    bool retornoOk()
    {
        int ack = 0, st1 = 0, st2 = 0;
        // The three state bytes have to be supplied but are not used; only the return code of the
        // query matters here.
        return lib_.Bematech_FI_RetornoImpressora(ack, st1, st2) == 1;
    }
    // The return check after a rate reading and, on a terminal server, the
    // reply fetched from the library.
    bool leituraConfere(QString& buf, const char* falha)
    {
        if (!retornoOk()) {
            mostra(QString::fromUtf8(falha));
            return false;
        }
        if (viaTs_ && lib_.Bematech_FI_LeArquivoRetorno(buf) == 0) {
            mostra(QStringLiteral("Erro na Leitura das aliquotas de icms da BemaFI32"));
            return false;
        }
        return true;
    }

    QString modelo_;
    QString porta_;
    bool viaTs_;
    BibliotecaBemafi& lib_;
};

// --- EPSON --------------------------------------------------------------------------

class ModeloEpson final : public ImpressoraFiscal {
public:
    // Success is 0 throughout this library, and the state of the printer is judged from texts
    // rather than from status bits.
    explicit ModeloEpson(BibliotecaEpson& lib) : lib_(lib) {}
    QString modelo() const override { return QStringLiteral("EPSON"); }

    bool leituraX(Origem) override { return zero(lib_.EPSON_RelatorioFiscal_LeituraX(true), "Erro na emissão da leitura x"); }
    bool reducaoZ(Origem) override
    {
        QString numero = brancos(20);
        if (!zero(lib_.EPSON_RelatorioFiscal_RZ(QString(), QString(), 2, numero), "Erro na emissão da redução Z"))
            return false;
        // The buffer is filled by the reduction itself, so it can be shown only after success.
        mostra(QStringLiteral("Redução Z número: ") + numero);
        return true;
    }
    bool cancelaCupom(Origem, Cancelamento) override { return zero(lib_.EPSON_Fiscal_Cancelar_Cupom(true), "Erro no fechamento do cupom"); }

    bool verificaLigada() override
    {
        static const QStringList ligada = {QStringLiteral("000000000000c0800000"), QStringLiteral("000000000000c0810000"),
                                           QStringLiteral("000000000001c0810000"), QStringLiteral("000000000001c0800000")};
        QString estado = brancos(20);
        const int r = lib_.EPSON_Obter_Estado_Impressora(estado);
        if (r != 0)
            mostra(QStringLiteral("Erro ao obter estado da impressora EPSON : \rRetorno : ") + QString::number(r)
                   + QStringLiteral("\r") + QStringLiteral("Estado : ") + estado);
        // Only an exact match with one of the four states counts as on-line. Any other state
        // counts as not answering, even when the query itself succeeded.
        return ligada.contains(estado);
    }
    // This returns a message text and not the ten-character map, so fechaPorStatus cannot be used
    // for this model; textos is left untouched.
    QString status(QString&) override { return MensagemRetornoEpson(); }
    bool fechaDocumentosAbertos() override
    {
        if (!perguntaLigada(*this, true))
            return false;
        QString textos;
        const QString t = status(textos);
        if (t.isEmpty())
            return false;
        // The tests are independent because one text may name more than one open document. Their
        // results are not examined, so the method returns true once a status text was obtained.
        if (t.contains(QLatin1String("Cupom Fiscal aberto")))
            cancelaCupom(Origem::Caixa, Cancelamento::CupomAberto);
        if (t.contains(QStringLiteral("Relatório Gerencial")))
            lib_.EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(true);
        if (t.contains(QStringLiteral("Comprovante Não-Fiscal")))
            lib_.EPSON_NaoFiscal_Fechar_Comprovante(true);
        return true;
    }

    NumeroCupom numeroCupom() override
    {
        QString buf = brancos(100);
        if (lib_.EPSON_Obter_Contadores(buf) != 0) {
            mostra(QStringLiteral("Nao consegui ler numero do cupom"));
            mostra(MensagemRetornoEpson());
            estadoEcf().OperacaoLiberada = false;
            return {NumeroCupom::Situacao::Falhou, 0};
        }
        // The last coupon is a six-character field at offset 42 of the counters, and the result is
        // the number after it.
        return {NumeroCupom::Situacao::Lido, buf.mid(42, 6).trimmed().toInt() + 1};
    }
    std::optional<QStringList> formasPagamento() override
    {
        QString buf = brancos(881);
        if (lib_.EPSON_Obter_Tabela_Pagamentos(buf) != 0) {
            mostra(QStringLiteral("Erro ao obter meios de pagamento"));
            mostra(MensagemRetornoEpson());
            return std::nullopt;
        }
        // Records are 44 characters long with a 15-character name at offset 2; twenty of them take
        // 880 of the 881 in the buffer.
        QStringList nomes = fatia(buf, 2, 44, 15, 20);
        nomes.removeAll(QString());
        return nomes;
    }

private:
    static bool zero(int r, const char* falha)
    {
        if (r == 0)
            return true;
        mostra(QString::fromUtf8(falha));
        return false;
    }

    BibliotecaEpson& lib_;
};

// FS345, FS300 (they only change the item tax code), REMOTO and words the
// program does not know: every operation passes over.
class ModeloSemBiblioteca final : public ImpressoraFiscal {
public:
    explicit ModeloSemBiblioteca(QString modelo) : modelo_(std::move(modelo)) {}
    QString modelo() const override { return modelo_; }

private:
    QString modelo_;
};

// Keeps the printer in use together with the settings it was built from, so that impressoraAtual()
// can notice a change in any of them.
struct Atual {
    std::unique_ptr<ImpressoraFiscal> impressora;
    QString modelo;
    QString porta;
    bool viaTs = false;
    BibliotecasEcf* bibliotecas = nullptr;
};

Atual& atual()
{
    static Atual a;
    return a;
}

} // namespace

AliquotasEcf& aliquotasEcf()
{
    // One table for the whole process, created on first use; changes made through the reference
    // are seen by every later caller.
    static AliquotasEcf a;
    return a;
}

EstadoEcf& estadoEcf()
{
    static EstadoEcf e;
    return e;
}

std::unique_ptr<ImpressoraFiscal> criaImpressoraFiscal(const QString& modelo, const QString& porta, bool viaTs,
                                                      BibliotecasEcf& b)
{
    // Model names are compared exactly and in upper case, which EscolheModeloEcf ensures for the
    // context. A word that matches nothing ends in ModeloSemBiblioteca, so the result is not null,
    // and a library is fetched only for the family that was chosen.
    if (modelo == QLatin1String("SCHALTER2") || modelo == QLatin1String("SCHALTER30"))
        return std::make_unique<ModeloSchalter>(modelo, porta, b.schalter());
    if (modelo == QLatin1String("BEMATECH"))
        return std::make_unique<ModeloBematech>(porta, b.mp20());
    if (modelo == QLatin1String("SWEDA"))
        return std::make_unique<ModeloSweda>(porta, viaTs, b.sweda());
    if (modelo == QLatin1String("DARUMA345") || modelo == QLatin1String("FS600"))
        return std::make_unique<ModeloDaruma>(modelo, b.daruma());
    if (modelo == QLatin1String("BEMAFI32") || modelo == QLatin1String("MP2100"))
        return std::make_unique<ModeloBemafi>(modelo, porta, viaTs, b.bemafi());
    if (modelo == QLatin1String("EPSON"))
        return std::make_unique<ModeloEpson>(b.epson());
    return std::make_unique<ModeloSemBiblioteca>(modelo);
}

ImpressoraFiscal& impressoraAtual()
{
    Atual& a = atual();
    const Contexto& c = contexto();
    BibliotecasEcf* b = &bibliotecasEcf();
    // The address of the library set is compared too, because the printer holds a reference to a
    // library obtained from that set.
    if (!a.impressora || a.modelo != c.ModeloEcf || a.porta != c.PortaEcf || a.viaTs != c.ImpressaoViaTs
        || a.bibliotecas != b) {
        // Replacing the printer destroys the former one, so a reference returned earlier must not
        // be kept across a change of the context.
        a.impressora = criaImpressoraFiscal(c.ModeloEcf, c.PortaEcf, c.ImpressaoViaTs, *b);
        a.modelo = c.ModeloEcf;
        a.porta = c.PortaEcf;
        a.viaTs = c.ImpressaoViaTs;
        a.bibliotecas = b;
    }
    return *a.impressora;
}

void EscolheModeloEcf(const QString& modeloFilial, const QString& portaFilial, bool termServ)
{
    const QString estacao = caminhos::estacao();
    QString modelo = modeloFilial;
    static const char* marcadores[][2] = {{"FS300.TXT", "FS300"},         {"FS345.TXT", "FS345"},
                                          {"FS600.TXT", "FS600"},         {"DARUMA345.TXT", "DARUMA345"},
                                          {"MP2100.TXT", "MP2100"},       {"BEMAFI32.TXT", "BEMAFI32"}};
    // There is no early exit, so a later row wins: with both FS600.TXT and BEMAFI32.TXT present
    // the model is BEMAFI32. A marker file overrides the model given for the branch.
    for (const auto& m : marcadores)
        if (caminhos::existeSemCaixa(estacao, QLatin1String(m[0])))
            modelo = QLatin1String(m[1]);
    // The simulated model overrides both the branch and the marker files, but Remoto.TXT below
    // still overrides it.
    if (ecfSimuladaEscolhida() && !modeloEcfSimulada().isEmpty())
        modelo = modeloEcfSimulada();
    bool viaTs = termServ;
    // This marker file switches the terminal-server path off even if the caller asked for it.
    if (caminhos::existeSemCaixa(estacao, QStringLiteral("Servidor.txt")))
        viaTs = false;
    QString porta = portaFilial;
    if (caminhos::existeSemCaixa(estacao, QStringLiteral("Remoto.TXT")))
        modelo = QStringLiteral("REMOTO");
    modelo = modelo.toUpper();
    // The test follows the upper-casing, so a branch model "remoto" loses its port as well. With
    // the port empty, ConfiguracaoEcfPresente then refuses the operations it guards.
    if (modelo == QLatin1String("REMOTO"))
        porta.clear();
    Contexto& c = contexto();
    c.ModeloEcf = modelo;
    c.PortaEcf = porta;
    c.ImpressaoViaTs = viaTs;
}

// The result is dropped here; the models in this unit that open a port show their own message on
// failure.
void AbrePortaEcf() { impressoraAtual().abrePorta(); }

void FechaPortaEcf(const QString& modeloGravadoFilial)
{
    // BEMATECH and SWEDA go by the model recorded for the branch, BEMAFI32 and MP2100 by the model
    // now in the context, so one call can close more than one. The temporary printer can close a
    // port opened by another object because the SWEDA remote handle is in the context and the
    // calls go to the shared library.
    const Contexto& c = contexto();
    if (modeloGravadoFilial == QLatin1String("BEMATECH"))
        criaImpressoraFiscal(modeloGravadoFilial, c.PortaEcf, c.ImpressaoViaTs, bibliotecasEcf())->fechaPorta();
    if (c.ModeloEcf == QLatin1String("MP2100") || c.ModeloEcf == QLatin1String("BEMAFI32"))
        impressoraAtual().fechaPorta();
    if (modeloGravadoFilial == QLatin1String("SWEDA"))
        criaImpressoraFiscal(modeloGravadoFilial, c.PortaEcf, c.ImpressaoViaTs, bibliotecasEcf())->fechaPorta();
}

bool ConfiguracaoEcfPresente()
{
    // The port is tested first, so if both settings are missing only the message about the port
    // appears.
    if (contexto().PortaEcf.isEmpty()) {
        dialogos().informa(QStringLiteral("Porta da ECF nao cadastrada"));
        return false;
    }
    if (contexto().ModeloEcf.isEmpty()) {
        dialogos().informa(QStringLiteral("Modelo da ECF nao cadastrado"));
        return false;
    }
    return true;
}

void EmiteLeituraX()
{
    if (ConfiguracaoEcfPresente())
        impressoraAtual().leituraX(Origem::Caixa);
}

void EmiteReducaoZ(const AutorizaSenha& autoriza)
{
    // The permission is asked only after the configuration has passed, so the operator is not
    // troubled when nothing could be printed.
    if (!ConfiguracaoEcfPresente() || !autoriza(73))
        return;
    impressoraAtual().reducaoZ(Origem::Caixa);
}

void CancelaCupomAberto()
{
    // Origem::Caixa matters for BEMAFI32 and MP2100, where it selects the cancel with repeated
    // attempts.
    if (ConfiguracaoEcfPresente())
        impressoraAtual().cancelaCupom(Origem::Caixa, Cancelamento::CupomAberto);
}

bool ImpressoraLigada(bool perguntar) { return perguntaLigada(impressoraAtual(), perguntar); }

// True means the error remained, either without asking or after the operator declined another try.
bool ImpressoraComErro(bool perguntar) { return perguntaErro(impressoraAtual(), perguntar); }

bool FechaDocumentosAbertos()
{
    // Without a configured printer nothing can be open, so the caller may go on; the operator has
    // still been told what is missing.
    if (!ConfiguracaoEcfPresente())
        return true;
    return impressoraAtual().fechaDocumentosAbertos();
}

QString StatusImpressora()
{
    QString textos;
    // What comes back depends on the model: ten positions, or ten blanks after a failed query, for
    // FS600, BEMAFI32 and MP2100, but a message text for EPSON.
    const QString s = impressoraAtual().status(textos);
    if (!textos.isEmpty())
        mostra(textos);
    return s;
}

bool VerificaRetornoBematech()
{
    // For BEMATECH the check also replaces RetornoBematech and sets OperacaoLiberada, while for
    // BEMAFI32 and MP2100 it is a pure query. Other models have nothing to check and pass.
    const QString& m = contexto().ModeloEcf;
    if (m == QLatin1String("BEMATECH"))
        return leRetornoMp20();
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100")) {
        int ack = 0, st1 = 0, st2 = 0;
        return bibliotecasEcf().bemafi().Bematech_FI_RetornoImpressora(ack, st1, st2) == 1;
    }
    return true;
}

void LeStatusBematech()
{
    const QString arq = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("STATUS.RET"));
    if (arq.isEmpty()) {
        // Without the file both the earlier reply and the flag remain, and the caller gets no
        // result to tell the difference.
        mostra(QStringLiteral("Arquivo de status nao foi encontrado"));
        return;
    }
    estadoEcf().OperacaoLiberada = true;
    // Status lines and command replies share this one field, so a caller must use the text before
    // the next reading of either kind.
    estadoEcf().RetornoBematech = primeiraLinha(arq);
}

std::function<void(int ms)>& esperaEcf()
{
    // The default blocks the calling thread. Because the function object is returned by reference,
    // assigning to it changes the wait for the whole process; it must hold something callable,
    // since calling an empty std::function throws.
    static std::function<void(int)> espera = [](int ms) { QThread::msleep(ms); };
    return espera;
}

} // namespace krav
