/*
 * Writes text files straight to a file descriptor, and holds the small helpers of the screens that
 * ask for a range, a date or a file name. A file goes through abre, then linha or bytes, then
 * fecha; gravaTudo does the whole round for a ready list. The descriptor and the failure flag are
 * the shared state: once a write fails, further writes are refused and fecha answers false even if
 * the close succeeds. registroTxt builds the lines, and blanks the characters that would break a
 * record.
 */
#include "nfe/arquivo_exportacao.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "services/auxiliares.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace krav {

ArquivoExportacao::ArquivoExportacao(QString caminho, const QString& paginaCodigo)
    : caminho_(std::move(caminho))
    , cod_(paginaCodigo)
{
}

ArquivoExportacao::~ArquivoExportacao()
{
    // Only a file still open is closed here, so a caller that already closed it does not get a
    // second close or message.
    if (fd_ >= 0)
        fecha();
}

bool ArquivoExportacao::abre()
{
    if (QFileInfo::exists(caminho_)) {
        const Botao b = dialogos().caixa(QStringLiteral("ARQUIVO ") + caminho_ + QStringLiteral(" Ja existe. Regravar ? "),
                                         QStringLiteral("Regravar"), Botao::Ok | Botao::Cancelar, TipoMensagem::Confirmacao);
        if (b != Botao::Ok)
            return false;
    }
    const QByteArray nome = QFile::encodeName(caminho_);
    // O_TRUNC empties an existing file at this point, which is why the question above has to come
    // first.
    fd_ = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        falhou_ = true;
        dialogos().avisa(QStringLiteral("Erro na abertura do Arquivo %1").arg(errno));
        return false;
    }
    return true;
}

bool ArquivoExportacao::linha(QStringView texto)
{
    if (fd_ < 0 || falhou_)
        return false;
    // The buffer is reused from line to line; text and CR LF are joined in it so that they go out
    // in one call.
    buffer_.clear();
    cod_.codificaEm(buffer_, texto);
    buffer_.append("\r\n", 2);
    return escreve(buffer_.constData(), buffer_.size());
}

bool ArquivoExportacao::bytes(const QByteArray& dados)
{
    if (fd_ < 0 || falhou_)
        return false;
    return escreve(dados.constData(), dados.size());
}

bool ArquivoExportacao::escreve(const char* p, qsizetype falta)
{
    // write may take only part of the bytes, so the pointer and the remainder advance until
    // nothing is left: of 100 bytes with 60 taken, the next turn offers the last 40.
    while (falta > 0) {
        const ssize_t n = ::write(fd_, p, size_t(falta));
        // A call interrupted by a signal before writing anything is repeated, not reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of zero sets no errno, so it is reported as a full disk instead of with a
            // stale code.
            const int codigo = n < 0 ? errno : ENOSPC;
            falhou_ = true;
            dialogos().avisa(QStringLiteral("Erro na gravacao: %1").arg(codigo));
            return false;
        }
        p += n;
        falta -= n;
    }
    return true;
}

bool ArquivoExportacao::gravaTudo(const QString& caminho, const QStringList& linhas)
{
    ArquivoExportacao arq(caminho);
    if (!arq.abre())
        return false;
    for (const QString& l : linhas)
        if (!arq.linha(l))
            return false;
    return arq.fecha();
}

bool ArquivoExportacao::fecha()
{
    // Never opened or already closed: the answer is only whether an earlier step failed.
    if (fd_ < 0)
        return !falhou_;
    const int fd = fd_;
    // Forgotten before the close, so that a failed close is not tried again by the destructor on a
    // number the system may have reused.
    fd_ = -1;
    if (::close(fd) != 0) {
        falhou_ = true;
        dialogos().avisa(QStringLiteral("Erro no fechamento: %1").arg(errno));
        return false;
    }
    return !falhou_;
}

QString semSeparadores(QString texto)
{
    for (QChar& c : texto)
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    return texto;
}

QString registroTxt(QStringView tag, std::initializer_list<QString> campos)
{
    QString r;
    // Room for about eight characters a field; longer values just make the text grow.
    r.reserve(tag.size() + 1 + qsizetype(campos.size()) * 8);
    r += tag;
    r += u'|';
    for (const QString& c : campos) {
        // "A|B" in a field comes out as "A B": the length is kept and the field count stays right.
        for (QChar ch : c)
            r += (ch == u'|' || ch == u'\r' || ch == u'\n') ? QChar(u' ') : ch;
        r += u'|';
    }
    return r;
}

Faixa leInteiroDigitado(const QString& rotulo, const QString& texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        return {std::nullopt, QStringLiteral("%1: \"%2\" não é um número inteiro válido.").arg(rotulo, texto.trimmed())};
    return {v, QString()};
}

DataDigitada leDataDigitada(const QString& rotulo, const QString& texto)
{
    // Day, month and year must form a real date: 31/02/2024 is refused.
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return {QDate(), QStringLiteral("%1: \"%2\" não é uma data válida.").arg(rotulo, texto.trimmed())};
    return {d, QString()};
}

QString pastaExportacao(const QString& chave)
{
    const QString ini = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("ConfigTirvel.ini"));
    QString pasta = ini.isEmpty() ? QString() : LeStringIni(ini, QStringLiteral("Exportacao"), chave);
    // A missing file, an empty setting and a folder that no longer exists end alike in the home
    // folder.
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QDir::homePath();
    return pasta;
}

std::optional<QString> escolheArquivoSalvar(const QString& titulo, const QString& pasta, const QString& nomePadrao,
                                            const QString& extensao)
{
    QFileDialog d(nullptr, titulo, pasta);
    d.setObjectName(QStringLiteral("SaveDialog1"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontUseNativeDialog);
    // The screens ask "Regravar" themselves, per file.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    if (!extensao.isEmpty()) {
        d.setDefaultSuffix(extensao);
        d.setNameFilter(QStringLiteral("*.%1").arg(extensao));
    }
    d.selectFile(nomePadrao);
    if (dialogos().executa(d) != QDialog::Accepted)
        return std::nullopt;
    const QStringList escolhidos = d.selectedFiles();
    if (escolhidos.isEmpty() || escolhidos.first().isEmpty())
        return std::nullopt;
    return escolhidos.first();
}

} // namespace krav
