#include "print/motor_impressao.h"

#include "core/contexto.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "services/auxiliares.h"
#include "print/TfoNFGobezPreview.h"
#include "print/TfoQtdCopias.h"
#include "print/TfoTipoImpr.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace krav {

namespace {

constexpr char16_t kBranco = u' ';
constexpr char16_t kMarcaFim = 0x1A;

bool ehControle(char16_t c) { return c < 0x20; }

// A row of blanks as wide as the page, copied over the cells a clear covers.
constexpr auto kLinhaBranca = [] {
    std::array<char16_t, MotorImpressao::MaximoColunas> l{};
    l.fill(kBranco);
    return l;
}();

// What a row's cells hold, found while they are copied out as bytes: the
// smallest (a control?), all of them or-ed (above the code page's own
// bytes?) and whether any is not a blank.
struct CopiaLinha {
    char16_t menor = 0xFFFF;
    char16_t todos = 0;
    char16_t foraDoBranco = 0;
    void junta(char16_t c)
    {
        menor = std::min(menor, c);
        todos |= c;
        foraDoBranco |= char16_t(c ^ kBranco);
    }
};

[[gnu::noinline]] CopiaLinha copiaComoBytes(const char16_t* __restrict o, int n, char* __restrict d)
{
    // Blocks of a fixed length, each lane with its own figures until the
    // end: the compiler writes the loop as vector code.
    constexpr int Bloco = 16;
    char16_t menor[Bloco], todos[Bloco], fora[Bloco];
    std::fill_n(menor, Bloco, char16_t(0xFFFF));
    std::fill_n(todos, Bloco, char16_t(0));
    std::fill_n(fora, Bloco, char16_t(0));
    int i = 0;
    for (; i + Bloco <= n; i += Bloco)
        for (int k = 0; k < Bloco; ++k) {
            const char16_t c = o[i + k];
            menor[k] = std::min(menor[k], c);
            todos[k] |= c;
            fora[k] |= char16_t(c ^ kBranco);
            d[i + k] = char(c);
        }
    CopiaLinha r;
    for (; i < n; ++i) {
        r.junta(o[i]);
        d[i] = char(o[i]);
    }
    for (int k = 0; k < Bloco; ++k) {
        r.menor = std::min(r.menor, menor[k]);
        r.todos |= todos[k];
        r.foraDoBranco |= fora[k];
    }
    return r;
}

// Days from 30 December 1899, the day numbering the spool names carry.
qint64 numeroDia(const QDate& d) { return QDate(1899, 12, 30).daysTo(d); }

// The time of day as a fraction of the day, 15 significant digits at most,
// no trailing zeros and never in exponent form.
QString fracaoDia(const QTime& t)
{
    const double f = t.msecsSinceStartOfDay() / 86400000.0;
    if (f <= 0.0)
        return QStringLiteral("0");
    const int casas = std::clamp(15 - int(std::floor(std::log10(f))) - 1, 0, 30);
    QString s = QString::number(f, 'f', casas);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// The remote client's folder as its user knows it: "C" is "C:\", "D\Spool"
// is "D:\Spool\".
QString pastaWindowsDoCliente(const QString& relativo)
{
    QStringList passos = QString(relativo).replace(QLatin1Char('/'), QLatin1Char('\\'))
                             .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (passos.isEmpty())
        return QStringLiteral("C:\\");
    passos[0] += QLatin1Char(':');
    return passos.join(QLatin1Char('\\')) + QLatin1Char('\\');
}

// The local time, without the time-zone look-up (a file system call) that
// every local clock reading costs: a listing reads the clock once a page.
// The zone's offset is looked up again when the second changes, so the time
// is the same as a full reading (zones change offset on whole seconds).
QDateTime agoraLocal()
{
    thread_local qint64 segundo = std::numeric_limits<qint64>::min();
    thread_local int deslocamento = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != segundo) {
        deslocamento = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        segundo = ms / 1000;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, deslocamento);
}

bool haInterfaceGrafica() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

} // namespace

MotorImpressao::MotorImpressao()
    : celulas_(std::size_t(MaximoLinhas) * MaximoColunas, kBranco)
{
    fonteAmbiente = [] { return ambienteImpressaoDoPrograma(); };
    aoDesligarImpressaoViaTs = [] { contexto().ImpressaoViaTs = false; };
    relogio = [] { return agoraLocal(); };
    // The workstation's program for ".IMP" files is the program's own
    // preview: a desktop has none for them, and a "VISUALIZAR" that shows
    // nothing looks like a print that was lost.
    abreVisualizador = [this](const QString& arquivo) { MostraArquivoImpresso(arquivo, ambiente().paginaCodigo); };
}

MotorImpressao::~MotorImpressao() = default;

AmbienteImpressao MotorImpressao::ambiente() const
{
    if (ambienteDaImpressao_)
        return *ambienteDaImpressao_;
    return fonteAmbiente ? fonteAmbiente() : ambienteImpressaoDaEstacao();
}

MotorImpressao::AmbienteDaImpressao::AmbienteDaImpressao(MotorImpressao& m)
    : motor_(m), dono_(!m.ambienteDaImpressao_)
{
    if (dono_)
        motor_.ambienteDaImpressao_ = motor_.ambiente();
}

MotorImpressao::AmbienteDaImpressao::~AmbienteDaImpressao()
{
    if (dono_)
        motor_.ambienteDaImpressao_.reset();
}

bool MotorImpressao::ImpressaoViaTs() const { return !tsDesligada_ && ambiente().ImpressaoViaTs; }

void MotorImpressao::DesligaImpressaoViaTs()
{
    tsDesligada_ = true;
    if (aoDesligarImpressaoViaTs)
        aoDesligarImpressaoViaTs();
}

// ---- the page ---------------------------------------------------------------

void MotorImpressao::ImprimeTextoPosicao(int linha, int coluna, const QString& texto)
{
    ImprimeTextoPosicao(linha, coluna, QStringView(texto));
}

void MotorImpressao::ImprimeTextoPosicao(int linha, int coluna, QStringView texto)
{
    if (texto.isEmpty() || linha < 1 || linha > MaximoLinhas)
        return;
    linhasUsadas_ = std::max(linhasUsadas_, linha);
    if (ehControle(texto.at(0).unicode())) {
        if (coluna < 1 || coluna > MaximoColunas)
            return;
        const int i = indice(linha, coluna);
        colunasUsadas_ = std::max(colunasUsadas_, coluna);
        celulas_[i] = texto.at(0).unicode();
        if (texto.size() > 1)
            controles_.insert(i, texto.toString());
        else
            controles_.remove(i);
        return;
    }
    if (controles_.isEmpty()) {
        // No control string to drop: the visible part goes in one copy.
        const qsizetype de = std::max<qsizetype>(coluna, 1), ate = std::min<qsizetype>(coluna + texto.size() - 1, MaximoColunas);
        if (de <= ate) {
            colunasUsadas_ = std::max(colunasUsadas_, int(ate));
            std::copy_n(texto.utf16() + (de - coluna), ate - de + 1, celulas_.begin() + indice(linha, int(de)));
        }
        return;
    }
    for (qsizetype k = 0; k < texto.size(); ++k) {
        const qsizetype c = coluna + k;
        if (c < 1)
            continue;
        if (c > MaximoColunas)
            break;
        const int i = indice(linha, int(c));
        colunasUsadas_ = std::max(colunasUsadas_, int(c));
        if (ehControle(celulas_[i]))
            controles_.remove(i);
        celulas_[i] = texto.at(k).unicode();
    }
}

void MotorImpressao::LimpaPagina()
{
    // Only the cells written since the last clear: a listing uses a few
    // dozen of the page's 5000 rows and about half of its 300 columns, and
    // clears it once a page.
    const size_t bytes = size_t(std::min(colunasUsadas_, MaximoColunas)) * sizeof(char16_t);
    for (int l = 1; l <= linhasUsadas_; ++l)
        std::memcpy(celulas_.data() + indice(l, 1), kLinhaBranca.data(), bytes);
    linhasUsadas_ = 0;
    colunasUsadas_ = 0;
    controles_.clear();
}

QString MotorImpressao::celula(int linha, int coluna) const
{
    if (linha < 1 || linha > MaximoLinhas || coluna < 1 || coluna > MaximoColunas)
        return QString();
    const int i = indice(linha, coluna);
    const char16_t c = celulas_[i];
    if (ehControle(c)) {
        const auto it = controles_.constFind(i);
        if (it != controles_.cend())
            return *it;
    }
    return QString(QChar(c));
}

int MotorImpressao::linhasSaida() const { return std::clamp(QtdLinhasPagina, 0, MaximoLinhas); }
int MotorImpressao::colunasSaida() const { return std::clamp(QtdColunasPagina, 0, MaximoColunas); }

QString MotorImpressao::textoLinha(int linha) const
{
    QString s;
    if (linha < 1 || linha > MaximoLinhas)
        return s;
    const int n = colunasSaida();
    const char16_t* celulas = celulas_.data() + indice(linha, 1);
    // A row without a control string of more than one character is its
    // cells as they stand.
    if (controles_.isEmpty() || std::none_of(celulas, celulas + n, ehControle))
        return QString(reinterpret_cast<const QChar*>(celulas), n);
    s.reserve(n);
    for (int c = 1; c <= n; ++c) {
        const int i = indice(linha, c);
        if (ehControle(celulas_[i]) && controles_.contains(i))
            s += controles_.value(i);
        else
            s += QChar(celulas_[i]);
    }
    return s;
}

QString MotorImpressao::linhaSaida(int linha) const
{
    QString s;
    if (linha < 1 || linha > MaximoLinhas)
        return QStringLiteral(" ");
    const int n = colunasSaida();
    s.reserve(n);
    bool soBrancos = true;
    for (int c = 1; c <= n; ++c) {
        const int i = indice(linha, c);
        const char16_t ch = celulas_[i];
        if (ehControle(ch)) {
            const auto it = controles_.constFind(i);
            if (it != controles_.cend()) {
                s += *it;
                soBrancos = false;
                continue;
            }
            if (ch == kMarcaFim)
                break;
        }
        if (ch != kBranco)
            soBrancos = false;
        s += QChar(ch);
    }
    return soBrancos ? QStringLiteral(" ") : s;
}

QByteArray MotorImpressao::prefixoPagina(const CodificadorImpressao& enc) const
{
    // Pitch, then ESC "2": line spacing of 1/6 inch.
    return CodigoCompactacao.isEmpty() ? QByteArray() : enc.codifica(CodigoCompactacao) + QByteArray("\x1B\x32");
}

QByteArray MotorImpressao::bytesLinha(const CodificadorImpressao& enc, int linha) const
{
    QByteArray r;
    anexaLinha(r, enc, linha);
    return r;
}

void MotorImpressao::anexaLinha(QByteArray& destino, const CodificadorImpressao& enc, int linha) const
{
    // A row past the last one written is blank: one blank goes out.
    if (linha < 1 || linha > linhasUsadas_) {
        destino.append(" \r\n", 3);
        return;
    }
    // A row without control cells is encoded straight from the cells. Past
    // the columns written since the last clear every cell is a blank. The
    // cells are copied out as their own bytes while they are looked at; a
    // row that holds a control, a character above the code page's own bytes
    // or nothing but blanks takes the copy back.
    const int n = colunasSaida();
    const int escritas = std::min(n, colunasUsadas_);
    const char16_t* celulas = celulas_.data() + indice(linha, 1);
    const qsizetype inicio = destino.size();
    destino.resize(inicio + n + 2);
    char* d = destino.data() + inicio;
    const CopiaLinha c = copiaComoBytes(celulas, escritas, d);
    if (!ehControle(c.menor) && c.foraDoBranco != 0 && c.todos < enc.limiteDireto()) {
        std::memset(d + escritas, ' ', size_t(n - escritas));
        d[n] = '\r';
        d[n + 1] = '\n';
        return;
    }
    destino.resize(inicio);
    if (ehControle(c.menor))
        enc.codificaEm(destino, linhaSaida(linha));
    else if (c.foraDoBranco == 0)
        destino.append(" ", 1);
    else
        enc.codificaEm(destino, QStringView(celulas, n));
    destino.append("\r\n", 2);
}

QByteArray MotorImpressao::bytesPagina() const
{
    const CodificadorImpressao padrao;
    const CodificadorImpressao& enc = codificador_ ? *codificador_ : padrao;
    QByteArray r = prefixoPagina(enc);
    for (int l = 1; l <= linhasSaida(); ++l)
        anexaLinha(r, enc, l);
    return r;
}

// ---- output -----------------------------------------------------------------

void MotorImpressao::falha(const QString& mensagem)
{
    if (falhou_)
        return;
    falhou_ = true;
    erro_ = mensagem;
    dialogos().erro(mensagem);
}

bool MotorImpressao::escreveBytes(const QByteArray& bytes)
{
    if (falhou_)
        return false;
    if (!saida_) {
        falha(QStringLiteral("A saída de impressão não está aberta."));
        return false;
    }
    if (!saida_->escreve(bytes)) {
        falha(QStringLiteral("Erro de gravação na impressão em \"%1\":\n%2")
                  .arg(descricaoSaida_, saida_->erro()));
        return false;
    }
    return true;
}

bool MotorImpressao::remotoComProgresso() const { return progressoAtivo_; }

bool MotorImpressao::ImprimePagina()
{
    if (NumeroPagina > 0) {
        if (ModoImpressao == QLatin1Char('G')) {
            imprimePaginaGrafica();
        } else {
            if (!codificador_)
                codificador_ = std::make_unique<CodificadorImpressao>(ambiente().paginaCodigo);
            bool ok = true;
            if (!remotoComProgresso()) {
                // One write a page, the pitch and the lines written since
                // the last page included: a long listing is thousands of pages.
                QByteArray pagina = std::exchange(pendentes_, QByteArray());
                pagina.reserve(pagina.size() + 8 + qsizetype(linhasSaida()) * (colunasSaida() + 3));
                if (!CodigoCompactacao.isEmpty())
                    pagina += prefixoPagina(*codificador_);
                for (int l = 1; l <= linhasSaida(); ++l)
                    anexaLinha(pagina, *codificador_, l);
                ok = escreveBytes(pagina);
            } else {
                ok = descarregaPendentes() && (CodigoCompactacao.isEmpty() || escreveBytes(prefixoPagina(*codificador_)));
            }
            for (int l = 1; ok && remotoComProgresso() && l <= linhasSaida(); ++l) {
                ok = escreveBytes(bytesLinha(*codificador_, l));
                if (janelaProgresso_)
                    janelaProgresso_->setWindowTitle(QStringLiteral("Pagina: %1   Linha: %2").arg(NumeroPagina).arg(l));
                QCoreApplication::processEvents();
            }
        }
    }
    ++NumeroPagina;
    return !falhou_;
}

bool MotorImpressao::NovaPaginaRelatorio(const QString& titulo, const QString& subtitulo)
{
    ImprimePagina();
    LimpaPagina();
    const AmbienteImpressao amb = ambiente();
    const QDateTime agora = relogio ? relogio() : QDateTime::currentDateTime();
    const int direita = QtdColunasPagina - 15;
    ImprimeTextoPosicao(1, 1, amb.NomeModulo + QLatin1Char(':') + amb.NomeFilialAtual);
    ImprimeTextoPosicao(1, direita, QStringLiteral("DATA.:") + agora.date().toString(QStringLiteral("dd/MM/yyyy")));
    ImprimeTextoPosicao(2, 1, QStringLiteral("SISTEMA: ") + NomeSistema);
    ImprimeTextoPosicao(2, direita, QStringLiteral("HORA.:  ") + agora.time().toString(QStringLiteral("hh:mm:ss")));
    ImprimeTextoPosicao(3, 1, titulo);
    ImprimeTextoPosicao(3, direita, QStringLiteral("PAG..:") + QString::asprintf("%10.10d", NumeroPagina));
    QString sub = subtitulo;
    if (!amb.TituloMenuRelatorio.isEmpty())
        sub = sub.isEmpty() ? amb.TituloMenuRelatorio : sub + QStringLiteral(" - ") + amb.TituloMenuRelatorio;
    int linha = 4;
    if (!sub.isEmpty()) {
        ImprimeTextoPosicao(4, 1, sub);
        linha = 5;
    }
    ImprimeTextoPosicao(linha, 1, QString(std::max(QtdColunasPagina, 0), QLatin1Char('-')));
    LinhaAtual = linha;
    return !falhou_;
}

QString MotorImpressao::nomeArquivoSpool(const QDateTime& momento)
{
    QString fracao = fracaoDia(momento.time());
    fracao.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    return QStringLiteral("TMP") + QString::number(numeroDia(momento.date())) + fracao + QStringLiteral(".IMP");
}

void MotorImpressao::limpaSpool(const QString& pasta, const QString& novoNome)
{
    const QString dia = novoNome.left(8);
    const QDir dir(pasta);
    // Regular files only: a link named like a spool file is left alone.
    const QStringList nomes = dir.entryList({QStringLiteral("Tmp*.IMP")},
                                            QDir::Files | QDir::NoSymLinks);
    for (const QString& nome : nomes) {
        if (nome.left(8).compare(dia, Qt::CaseInsensitive) != 0)
            QFile::remove(dir.filePath(nome));
    }
}

QString MotorImpressao::pastaNoCliente(const QString& relativo) const
{
    const QString raiz = ambiente().pastaClienteRemoto;
    QStringList limpos;
    for (const QString& passo : QString(relativo).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                    .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString p = passo.trimmed();
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            continue;
        limpos << p;
    }
    if (limpos.isEmpty())
        return QDir::cleanPath(raiz);
    return caminhos::resolveSemCaixa(raiz, limpos.join(QLatin1Char('/')));
}

void MotorImpressao::LeDiretoriosImpressao()
{
    const AmbienteImpressao amb = ambiente();
    const QString local = LeStringIni(achaNaPastaSemCaixa(amb.pastaInstalacao, QStringLiteral("ConfigTirvel.ini")),
                                   QStringLiteral("DirImpTmp"), QStringLiteral("Dir"));
    // Windows folders of older configurations ("c:\") mean nothing here: the
    // station's own spool folder stands for them.
    DirImpressaoLocal = QDir::isAbsolutePath(local) && local.startsWith(QLatin1Char('/'))
        ? QDir::cleanPath(local)
        : caminhos::junta(amb.pastaEstacao, QStringLiteral("ImpTmp"));
    DirImpressaoTsIni = LeStringIni(achaNaPastaSemCaixa(amb.pastaEstacao, QStringLiteral("ConfigTirvel.ini")),
                                 QStringLiteral("DirImpTmpTS"), QStringLiteral("Dir"));
    if (!DirImpressaoTsIni.isEmpty())
        PastaImpressaoTs = DirImpressaoTsIni;
    else if (!amb.ParametroDirImpTmp.trimmed().isEmpty())
        PastaImpressaoTs = amb.ParametroDirImpTmp.trimmed();
    else
        PastaImpressaoTs = QStringLiteral("C");
}

bool MotorImpressao::AbreSaidaImpressao()
{
    if (ModoImpressao == QLatin1Char('G'))
        return true;
    if (saida_) {
        saida_->fecha();
        saida_.reset();
    }
    fechaProgresso();
    falhou_ = false;
    erro_.clear();
    arquivoSpool_.clear();
    pendentes_.clear();

    const AmbienteImpressao amb = ambiente();
    codificador_ = std::make_unique<CodificadorImpressao>(amb.paginaCodigo);
    if (!codificador_->valido()) {
        falha(QStringLiteral("Página de código de impressão desconhecida: %1").arg(amb.paginaCodigo));
        return false;
    }

    DestinoSaida destino;
    if (DestinoImpressao == QLatin1Char('V') || DestinoImpressao == QLatin1Char('T')) {
        const QString nome = nomeArquivoSpool(relogio ? relogio() : QDateTime::currentDateTime());
        LeDiretoriosImpressao();
        QString pasta;
        const bool remoto = ImpressaoViaTs();
        if (remoto) {
            if (amb.pastaClienteRemoto.isEmpty()) {
                falha(QStringLiteral("A pasta do cliente remoto não está configurada (KRAV_CLIENTE_REMOTO)."));
                return false;
            }
            PastaClienteTs.clear();
            QFile impTmp(caminhos::achaSemCaixa(amb.pastaClienteRemoto, QStringLiteral("C/ImpTmp.txt")));
            if (!impTmp.fileName().isEmpty() && impTmp.open(QIODevice::ReadOnly)) {
                QString linha = QString::fromLatin1(impTmp.readLine()).trimmed();
                const int doisPontos = linha.indexOf(QLatin1Char(':'));
                if (doisPontos >= 0)
                    linha.remove(doisPontos, 1);
                PastaClienteTs = linha;
            }
            if (!PastaClienteTs.isEmpty()) {
                pasta = pastaNoCliente(PastaClienteTs);
            } else {
                pasta = pastaNoCliente(PastaImpressaoTs);
                if (PastaImpressaoTs.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0)
                    QDir().mkpath(pasta);
            }
            pastaClienteUsada_ = PastaClienteTs.isEmpty() ? PastaImpressaoTs : PastaClienteTs;
        } else {
            pasta = DirImpressaoLocal;
            QDir().mkpath(pasta);
            pastaClienteUsada_.clear();
        }
        PortaImpressora = QDir(pasta).filePath(nome);
        if (remoto && haInterfaceGrafica()) {
            janelaProgresso_ = std::make_unique<QWidget>(nullptr, Qt::Dialog);
            janelaProgresso_->setWindowTitle(PortaImpressora);
            janelaProgresso_->setFixedSize(300, 32);
            if (QScreen* tela = QGuiApplication::primaryScreen())
                janelaProgresso_->move(tela->geometry().center() - QPoint(150, 16));
            janelaProgresso_->show();
        }
        progressoAtivo_ = remoto;
        limpaSpool(pasta, nome);
        destino.tipo = DestinoSaida::Tipo::Arquivo;
        destino.caminho = PortaImpressora;
        arquivoSpool_ = PortaImpressora;
    } else {
        destino = resolvePorta(PortaImpressora, amb);
    }

    descricaoSaida_ = destino.tipo == DestinoSaida::Tipo::Fila ? QStringLiteral("fila ") + destino.caminho
                                                              : destino.caminho;
    if (descricaoSaida_.isEmpty())
        descricaoSaida_ = PortaImpressora.isEmpty() ? QStringLiteral("LPT1") : PortaImpressora;
    QString erro;
    saida_ = abreSaida(destino, programaLp, &erro);
    if (!saida_) {
        falha(QStringLiteral("Não foi possível abrir a saída de impressão \"%1\":\n%2").arg(descricaoSaida_, erro));
        return false;
    }
    return true;
}

void MotorImpressao::fechaProgresso()
{
    progressoAtivo_ = false;
    janelaProgresso_.reset();
}

void MotorImpressao::FechaSaidaImpressao()
{
    if (ModoImpressao == QLatin1Char('G'))
        return;
    if (haInterfaceGrafica())
        QCoreApplication::processEvents();
    if (saida_) {
        descarregaPendentes();
        if (!falhou_ && !saida_->fecha())
            falha(QStringLiteral("Erro de gravação na impressão em \"%1\":\n%2").arg(descricaoSaida_, saida_->erro()));
        if (falhou_)
            saida_->descarta(); // half a run: no spool file, no queued job
        saida_.reset();
    }
    pendentes_.clear();
    // A run that failed is handed to nobody.
    if (!falhou_ && !arquivoSpool_.isEmpty()) {
        if (DestinoImpressao == QLatin1Char('V') && NumeroPagina > 0 && abreVisualizador)
            abreVisualizador(arquivoSpool_);
        if (DestinoImpressao == QLatin1Char('T')) {
            const QString quebra = QStringLiteral("\r\n \r\n");
            dialogos().informa(QStringLiteral("O relatorio já pode ser impresso...") + quebra
                               + QStringLiteral("o arquivo foi gerado na pasta") + quebra
                               + (pastaClienteUsada_.isEmpty()
                                      ? QDir::toNativeSeparators(QFileInfo(arquivoSpool_).absolutePath())
                                      : pastaWindowsDoCliente(pastaClienteUsada_))
                               + quebra
                               + QStringLiteral("Minimize o Remote Desktop, e dê um duplo clique no") + quebra
                               + QStringLiteral("ícone ImpTmp do seu desktop."));
        }
    }
    arquivoSpool_.clear();
    fechaProgresso();
}

void MotorImpressao::CancelaSaidaImpressao()
{
    if (ModoImpressao == QLatin1Char('G'))
        return;
    if (saida_) {
        saida_->descarta();
        saida_.reset();
    }
    pendentes_.clear();
    arquivoSpool_.clear();
    fechaProgresso();
}

bool MotorImpressao::Escreve(const QString& texto)
{
    if (!codificador_)
        codificador_ = std::make_unique<CodificadorImpressao>(ambiente().paginaCodigo);
    if (falhou_ || !saida_ || remotoComProgresso())
        return escreveBytes(codificador_->codifica(texto));
    // Lines are kept and go out with the next page or the close, in one
    // write: a sheet of a thousand lines is not a thousand system calls.
    pendentes_ += codificador_->codifica(texto);
    if (pendentes_.size() >= LimitePendentes)
        return descarregaPendentes();
    return true;
}

bool MotorImpressao::descarregaPendentes()
{
    if (pendentes_.isEmpty())
        return !falhou_;
    const QByteArray bytes = std::exchange(pendentes_, QByteArray());
    return escreveBytes(bytes);
}

bool MotorImpressao::EscreveLinha(const QString& texto) { return Escreve(texto + QStringLiteral("\r\n")); }

// ---- graphic mode -------------------------------------------------------------

QPrinter& MotorImpressao::impressoraGrafica()
{
    if (!impressora_)
        impressora_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *impressora_;
}

int MotorImpressao::tamanhoFonteGrafica(const QString& codigoCompactacao, QChar orientacao)
{
    if (codigoCompactacao == Compactada)
        return orientacao == QLatin1Char('R') ? 7 : 8;
    return 12;
}

void MotorImpressao::desenhaPagina(QPainter& pintor) const
{
    QFont fonte(QStringLiteral("Courier New"));
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    fonte.setPointSize(tamanhoFonteGrafica(CodigoCompactacao, OrientacaoImpressao));
    pintor.setFont(fonte);
    const QFontMetricsF fm(fonte, pintor.device());
    const qreal largura = fm.horizontalAdvance(QLatin1Char('M'));
    const qreal altura = fm.height();
    qreal y = 0;
    for (int l = 1; l <= linhasSaida(); ++l) {
        qreal x = 0;
        for (int c = 1; c <= colunasSaida(); ++c) {
            const QString cel = celula(l, c);
            if (cel != QLatin1String(" "))
                pintor.drawText(QPointF(x, y + fm.ascent()), cel);
            x += largura * cel.size();
        }
        y += altura;
    }
}

bool MotorImpressao::imprimePaginaGrafica()
{
    if (falhou_)
        return false;
    if (recebePaginaGrafica) {
        recebePaginaGrafica(*this);
        return true;
    }
    QPrinter& impressora = impressoraGrafica();
    impressora.setPageOrientation(OrientacaoImpressao == QLatin1Char('R') ? QPageLayout::Portrait
                                                                          : QPageLayout::Landscape);
    impressora.setDocName(ambiente().NomeModulo);
    QPainter pintor;
    if (!pintor.begin(&impressora)) {
        falha(QStringLiteral("Não foi possível imprimir na impressora \"%1\".").arg(impressora.printerName()));
        return false;
    }
    desenhaPagina(pintor);
    pintor.end();
    return true;
}

// ---- dialogs ------------------------------------------------------------------

TipoImprLogica& MotorImpressao::tipoImpr()
{
    if (!tipoImpr_) {
        tipoImpr_ = std::make_unique<TipoImprLogica>(*this);
        tipoImpr_->mostraDialogoImpressora = [this] {
            QPrintDialog dialogo(&impressoraGrafica());
            dialogos().executa(dialogo);
        };
    }
    return *tipoImpr_;
}

namespace {

/// A window kept between prints opens as a new one would: the focus it
/// was left with is dropped, so the show starts on its first control.
template <typename Janela>
Janela& reaberta(std::unique_ptr<Janela>& janela, const std::function<std::unique_ptr<Janela>()>& cria)
{
    if (!janela)
        janela = cria();
    else if (QWidget* foco = janela->focusWidget())
        foco->clearFocus();
    return *janela;
}

} // namespace

bool MotorImpressao::SelecionaTipoImpressao()
{
    TipoImprLogica& logica = tipoImpr();
    logica.FormShow();
    TfoTipoImpr& dialogo = reaberta<TfoTipoImpr>(dialogoTipoImpr_, [&] { return std::make_unique<TfoTipoImpr>(logica); });
    dialogo.atualiza();
    return dialogos().executa(dialogo) == QDialog::Accepted;
}

bool MotorImpressao::PerguntaQtdCopias(int padrao)
{
    copiasDialogo = std::clamp(padrao, 1, 99);
    TfoQtdCopias& dialogo = reaberta<TfoQtdCopias>(dialogoCopias_, [this] { return std::make_unique<TfoQtdCopias>(*this); });
    dialogo.FormShow();
    return dialogos().executa(dialogo) == QDialog::Accepted;
}

TfoNFGobezPreview& MotorImpressao::dialogoPreview()
{
    const bool nova = !dialogoPreview_;
    TfoNFGobezPreview& preview =
        reaberta<TfoNFGobezPreview>(dialogoPreview_, [this] { return std::make_unique<TfoNFGobezPreview>(*this); });
    if (!nova)
        preview.FormShow(); // a new one loaded the page as it was built
    return preview;
}

void MotorImpressao::liberaRecursosQt()
{
    // Called as the application object goes, after its widgets were torn
    // down: a window deleted now would reach into what is gone, so the kept
    // windows are left to the process's end.
    (void)dialogoTipoImpr_.release();
    (void)dialogoCopias_.release();
    (void)dialogoPreview_.release();
    janelaProgresso_.reset();
    impressora_.reset();
}

MotorImpressao& motorImpressao()
{
    // Created once and never destroyed; what depends on the application
    // object goes with it.
    static MotorImpressao* motor = [] {
        auto* m = new MotorImpressao;
        if (QCoreApplication::instance())
            qAddPostRoutine([] { motorImpressao().liberaRecursosQt(); });
        return m;
    }();
    return *motor;
}

} // namespace krav
