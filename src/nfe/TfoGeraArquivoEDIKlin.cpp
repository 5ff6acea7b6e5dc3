/*
 * Gathers the client, period and invoice range for an export that can write several files, and
 * shows the client's name while the form is being filled. The files share one folder through
 * pasta_: the callback set in executa fills it at the first confirmed dialog and reads it for
 * later files, while showEvent and a run without files empty it. The name label is only
 * information; executa reads the client field again for itself.
 */
#include "nfe/TfoGeraArquivoEDIKlin.h"

#include "data/sessao.h"
#include "nfe/edi_klin.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace krav {

TfoGeraArquivoEDIKlin::TfoGeraArquivoEDIKlin(QWidget* pai) : TelaExportacao(QStringLiteral("Gera arquivo EDI Klin"), pai)
{
    setObjectName(QStringLiteral("TfoGeraArquivoEDIKlin"));
    edCodClifor = edita("edCodClifor", 90, nullptr, "0");
    lbNomeCli = new QLabel(this);
    lbNomeCli->setObjectName(QStringLiteral("lbNomeCli"));
    meDataIni = edita("meDataIni", 110, "99/99/9999;_", "");
    meDataFim = edita("meDataFim", 110, "99/99/9999;_", "");
    edNotaIni = edita("edNotaIni", 90, nullptr, "0");
    edNotaFim = edita("edNotaFim", 90, nullptr, "999999");
    campo(QStringLiteral("Cliente "), edCodClifor);
    aoLado(lbNomeCli);
    campo(QStringLiteral("Data Inicial"), meDataIni);
    campo(QStringLiteral("Data Final"), meDataFim);
    campo(QStringLiteral("NF Inicial"), edNotaIni);
    campo(QStringLiteral("NF Final"), edNotaFim);
    // Qt emits editingFinished on Enter as well as on loss of focus, so the lookup can run without
    // the user leaving the field.
    connect(edCodClifor, &QLineEdit::editingFinished, this, &TfoGeraArquivoEDIKlin::edCodCliforExit);
    resize(460, 330);
}

void TfoGeraArquivoEDIKlin::edCodCliforExit()
{
    const QString t = edCodClifor->text().trimmed();
    // Only an empty field or exactly "0" skips the lookup and blanks the label; "00" goes on and
    // is looked up as client 0.
    if (t.isEmpty() || t == u"0") {
        lbNomeCli->clear();
        return;
    }
    bool ok = false;
    const int codigo = t.toInt(&ok);
    // Text that is no int, such as letters or the overflowing "99999999999", leaves ok false: the
    // database is not queried and the label reads the same as for an unknown client.
    const std::optional<QString> nome = ok ? clienteEdiKlin(bancoEmpresa(), codigo) : std::nullopt;
    lbNomeCli->setText(nome ? *nome : QStringLiteral("Cliente não cadastrado"));
}

void TfoGeraArquivoEDIKlin::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They keep the folder; only a show made by the program starts afresh.
    if (!e->spontaneous())
        pasta_.clear();
    TelaExportacao::showEvent(e);
}

bool TfoGeraArquivoEDIKlin::executa()
{
    // Every typed value is checked before anything is read.
    OpcoesEdiKlin o;
    if (!leInteiro(edCodClifor, QStringLiteral("Cliente"), o.cliente) ||
        !lePeriodo(meDataIni, QStringLiteral("Data Inicial"), meDataFim, QStringLiteral("Data Final"), o.inicio, o.fim) ||
        !leInteiro(edNotaIni, QStringLiteral("NF Inicial"), o.notaInicial) ||
        !leInteiro(edNotaFim, QStringLiteral("NF Final"), o.notaFinal))
        return false;
    // The first invoice asks where; the next ones go beside it.
    o.escolheArquivo = [this](const QString& nome) -> std::optional<QString> {
        if (!pasta_.isEmpty())
            return pasta_ + u'/' + nome;
        const std::optional<QString> c = escolheArquivoSalvar(
            QStringLiteral("Gravar arquivo em"), pastaExportacao(QStringLiteral("PastaArquivosEdi")), nome, QStringLiteral("TXT"));
        // Only the folder of the answer is kept: after "/edi/x.txt", a next file proposed as
        // "b.txt" goes to "/edi/b.txt" without a dialog. A cancelled dialog leaves pasta_ empty,
        // so the following file asks again.
        if (c)
            pasta_ = QFileInfo(*c).absolutePath();
        return c;
    };
    // Nothing written (an empty period, every file refused, not chosen or
    // not writable there): the window stays for another try.
    const bool escritos = !GeraArquivosEdiKlin(bancoEmpresa(), o, andamento()).arquivos.isEmpty();
    if (!escritos)
        pasta_.clear();
    return escritos;
}

} // namespace krav
