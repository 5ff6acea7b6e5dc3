/*
 * Collects an issue date, a range of invoice numbers, a file choice, an environment and a version,
 * and passes them to GeraArquivosNfe as one options record. Each show event runs FormShow, which
 * puts the defaults back before the base class handles the event. executa then works in three
 * steps: it checks the typed values, asks where to save, and fills the options from the widgets. A
 * refused value or a cancelled file dialog ends it with false before GeraArquivosNfe is reached.
 */
#include "nfe/TfoGeraArquivosNFe.h"

#include "data/sessao.h"
#include "nfe/arquivos_nfe.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

namespace krav {

TfoGeraArquivosNFe::TfoGeraArquivosNFe(QWidget* pai) : TelaExportacao(QStringLiteral("Gera arquivos para emissão da NFe"), pai)
{
    setObjectName(QStringLiteral("TfoGeraArquivosNFe"));
    auto edit = [&](const char* nome, int largura) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(largura);
        return e;
    };
    MaskEdit1 = edit("MaskEdit1", 110);
    // With this mask an empty field still reads back as "//", because text() drops the blanks but
    // keeps the separators.
    MaskEdit1->setInputMask(QStringLiteral("99/99/9999;_"));
    Edit1 = edit("Edit1", 110);
    Edit2 = edit("Edit2", 110);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // executa passes the selected text itself, so rewording an item here changes the value
    // GeraArquivosNfe receives.
    ComboBox1->addItems({QStringLiteral("Todos"), QStringLiteral("Clientes"), QStringLiteral("Nota Fiscais"), QStringLiteral("Produtos"),
                         QStringLiteral("Transportadoras")});
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Here the position counts: executa treats index 1 as homologação, so the two items must keep
    // this order.
    ComboBox2->addItems({QStringLiteral("Produção"), QStringLiteral("Homologação")});
    Edit3 = edit("Edit3", 110);
    campo(QStringLiteral("Emissao"), MaskEdit1);
    campo(QStringLiteral("NF Inicial"), Edit1);
    campo(QStringLiteral("NF Inicial"), Edit2);
    campo(QStringLiteral("Arquivo"), ComboBox1);
    campo(QStringLiteral("Tipo"), ComboBox2);
    campo(QStringLiteral("Versão"), Edit3);
    resize(460, 300);
}

void TfoGeraArquivosNFe::FormShow()
{
    // The date comes through hoje, so a replaced function decides the default. The two-digit day
    // and month fill the mask exactly: day 5 of month 3 starts as 05/03.
    MaskEdit1->setText(hoje().toString(QStringLiteral("dd/MM/yyyy")));
    Edit1->setText(QStringLiteral("0"));
    Edit2->setText(QStringLiteral("999999"));
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    Edit3->setText(QStringLiteral("1.3.2"));
    MaskEdit1->setFocus();
}

void TfoGeraArquivosNFe::showEvent(QShowEvent* e)
{
    FormShow();
    TelaExportacao::showEvent(e);
}

bool TfoGeraArquivosNFe::executa()
{
    // Every typed value is checked before anything is asked or read.
    const DataDigitada emissao = leDataDigitada(QStringLiteral("Emissao"), MaskEdit1->text());
    const Faixa inicial = leInteiroDigitado(QStringLiteral("NF Inicial"), Edit1->text());
    const Faixa final_ = leInteiroDigitado(QStringLiteral("NF Final"), Edit2->text());
    // The pairs follow the screen order, and the first one with a message is refused together with
    // its own field; later errors wait for the next attempt.
    for (const auto& [erro, campo] :
         {std::pair{emissao.erro, MaskEdit1}, std::pair{inicial.erro, Edit1}, std::pair{final_.erro, Edit2}})
        if (!erro.isEmpty()) {
            recusa(erro, campo);
            return false;
        }
    const std::optional<QString> arquivo = escolheArquivoSalvar(QStringLiteral("Pasta dos arquivos da NFe"),
                                                                pastaExportacao(QStringLiteral("PastaArquivosNfe")),
                                                                QStringLiteral("CLI.TXT"), QStringLiteral("TXT"));
    if (!arquivo)
        return false;
    OpcoesArquivosNfe o;
    o.emissao = emissao.valor;
    // The dereferences here and on the next line count on the loop above: an empty erro has to
    // mean that valor holds a number.
    o.nfInicial = *inicial.valor;
    o.nfFinal = *final_.valor;
    o.arquivo = ComboBox1->currentText();
    o.homologacao = ComboBox2->currentIndex() == 1;
    o.versao = Edit3->text();
    // The dialog asks for a file, but its name is dropped: /saida/nfe/CLI.TXT leaves /saida/nfe.
    o.pasta = QFileInfo(*arquivo).absolutePath();
    GeraArquivosNfe(bancoEmpresa(), o, andamento());
    return true;
}

} // namespace krav
