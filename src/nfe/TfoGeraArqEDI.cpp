/*
 * Collects the choices for an EDI export and hands them to GeraArquivoEdi as one OpcoesEdi. The
 * constructor makes the fields with their starting values and lays them out in rows; executa reads
 * them back, stopping at the first one refused. The export asks for its file name through a
 * callback set here, and the file it reports decides whether executa succeeded.
 */
#include "nfe/TfoGeraArqEDI.h"

#include "data/sessao.h"
#include "nfe/edi_notas.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace krav {

TfoGeraArqEDI::TfoGeraArqEDI(QWidget* pai) : TelaExportacao(QStringLiteral("Gera Arquivo EDI"), pai)
{
    setObjectName(QStringLiteral("TfoGeraArqEDI"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The order is part of the contract: executa casts the current index straight to DestinoEdi,
    // so the third entry becomes the enumerator of value 2. An entry added or moved here needs the
    // same change in the enum.
    ComboBox1->addItems({QStringLiteral("Azaleia"), QStringLiteral("Bison"), QStringLiteral("Paqueta"), QStringLiteral("West Coast")});
    edCodClifor = edita("edCodClifor", 90, nullptr, "");
    meDataIni = edita("meDataIni", 110, "99/99/9999;_", "");
    meDataFim = edita("meDataFim", 110, "99/99/9999;_", "");
    edNotaIni = edita("edNotaIni", 90, nullptr, "0");
    edNotaFim = edita("edNotaFim", 90, nullptr, "999999");
    auto* funcao = new QGroupBox(this);
    funcao->setObjectName(QStringLiteral("GroupBox1"));
    auto* caixa = new QHBoxLayout(funcao);
    // The three buttons share the group box as parent, which is what makes Qt keep them mutually
    // exclusive.
    rbInc = new QRadioButton(QStringLiteral("Inclusao"), funcao);
    rbSubs = new QRadioButton(QStringLiteral("Substituicao"), funcao);
    rbExcl = new QRadioButton(QStringLiteral("Exclusao"), funcao);
    for (QRadioButton* r : {rbInc, rbSubs, rbExcl})
        caixa->addWidget(r);
    rbInc->setObjectName(QStringLiteral("rbInc"));
    rbSubs->setObjectName(QStringLiteral("rbSubs"));
    rbExcl->setObjectName(QStringLiteral("rbExcl"));
    rbInc->setChecked(true);
    campo(QStringLiteral("Destino"), ComboBox1);
    campo(QStringLiteral("Cliente "), edCodClifor);
    campo(QStringLiteral("Data Inicial"), meDataIni);
    campo(QStringLiteral("Data Final"), meDataFim);
    campo(QStringLiteral("NF Inicial"), edNotaIni);
    campo(QStringLiteral("NF Final"), edNotaFim);
    campo(QStringLiteral("Funcao"), funcao);
    // The arrows move between the functions; Enter goes on to "OK".
    funcao->setFocusProxy(rbInc);
    for (QRadioButton* r : {rbInc, rbSubs, rbExcl})
        r->installEventFilter(this);
    Button2->setText(QStringLiteral("Fechar"));
    resize(460, 380);
}

bool TfoGeraArqEDI::executa()
{
    // Every typed value is checked before anything is read.
    OpcoesEdi o;
    // The chain short-circuits in screen order, so fields after the first refused one are not
    // read; the partly filled options are then dropped.
    if (!leInteiro(edCodClifor, QStringLiteral("Cliente"), o.cliente) ||
        !lePeriodo(meDataIni, QStringLiteral("Data Inicial"), meDataFim, QStringLiteral("Data Final"), o.inicio, o.fim) ||
        !leInteiro(edNotaIni, QStringLiteral("NF Inicial"), o.notaInicial) ||
        !leInteiro(edNotaFim, QStringLiteral("NF Final"), o.notaFinal))
        return false;
    o.destino = DestinoEdi(ComboBox1->currentIndex());
    // Inclusao is the fallback: it is taken whenever neither of the other two buttons is checked.
    o.funcao = rbSubs->isChecked() ? FuncaoEdi::Substituicao : rbExcl->isChecked() ? FuncaoEdi::Exclusao : FuncaoEdi::Inclusao;
    // Closing the dialog without choosing keeps the proposed name, in the
    // export folder.
    o.escolheArquivo = [](const QString& nome) {
        const QString pasta = pastaExportacao(QStringLiteral("PastaArquivosEdi"));
        const std::optional<QString> c = escolheArquivoSalvar(QStringLiteral("Gravar arquivo em"), pasta, nome, QStringLiteral("TXT"));
        // This callback never returns an empty optional. With folder "/edi" and proposed name
        // "a.txt", a cancelled dialog yields "/edi/a.txt", so cancelling does not stop the export.
        return c ? c : std::optional<QString>(pasta + u'/' + nome);
    };
    const ResultadoEdi r = GeraArquivoEdi(bancoEmpresa(), o, andamento());
    return !r.arquivo.isEmpty();
}

} // namespace krav
