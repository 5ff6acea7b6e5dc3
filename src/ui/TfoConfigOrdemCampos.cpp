/*
 * Lets the user rearrange a list of field labels and stores the result as a screen's tab order.
 * The dialog just moves rows and records the outcome in Confirmado; ConfiguraOrdemTabulacao fills
 * it, runs it, and on a confirmed close reads the labels back into the OrdemTabulacao and writes
 * the file. Restoring takes another path: the dialog deletes the file named by Arquivo itself, so
 * Arquivo has to be set before the dialog runs.
 */
#include "ui/TfoConfigOrdemCampos.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "ui/ordem_tabulacao.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TfoConfigOrdemCampos::TfoConfigOrdemCampos(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("TfoConfigOrdemCampos"));
    setWindowTitle(QStringLiteral("Configurar Ordem dos Campos"));
    auto* raiz = new QHBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    raiz->addWidget(ListBox1, 1);
    auto* lado = new QVBoxLayout;
    const auto botao = [&](QPushButton*& b, const char* nome, const QString& texto) {
        b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the
        // list would then click one of them.
        b->setAutoDefault(false);
        lado->addWidget(b);
    };
    botao(BtnNivelAcima, "BtnNivelAcima", QStringLiteral("Nivel &Acima"));
    botao(BtnNivelAbaixo, "BtnNivelAbaixo", QStringLiteral("Nivel A&baixo"));
    lado->addStretch();
    botao(BtnSalvar, "BtnSalvar", QStringLiteral("&Salvar"));
    botao(BtnCancelar, "BtnCancelar", QStringLiteral("&Cancelar"));
    botao(BtnRestaurar, "BtnRestaurar", QStringLiteral("&Restaurar"));
    raiz->addLayout(lado);
    connect(BtnNivelAcima, &QPushButton::clicked, this, [this] { BtnNivelAcimaClick(); });
    connect(BtnNivelAbaixo, &QPushButton::clicked, this, [this] { BtnNivelAbaixoClick(); });
    connect(BtnSalvar, &QPushButton::clicked, this, [this] {
        Confirmado = true;
        accept();
    });
    connect(BtnCancelar, &QPushButton::clicked, this, [this] {
        Confirmado = false;
        reject();
    });
    connect(BtnRestaurar, &QPushButton::clicked, this, [this] { BtnRestaurarClick(); });
    resize(460, 360);
}

void TfoConfigOrdemCampos::preenche(const QStringList& rotulos)
{
    ListBox1->clear();
    ListBox1->addItems(rotulos);
}

QStringList TfoConfigOrdemCampos::rotulos() const
{
    QStringList r;
    for (int k = 0; k < ListBox1->count(); ++k)
        r << ListBox1->item(k)->text();
    return r;
}

void TfoConfigOrdemCampos::move(int passo)
{
    const int de = ListBox1->currentRow();
    // The row test comes first because currentItem() is null when there is no current row. A row
    // can also be current without being selected, and that counts as no choice.
    if (de < 0 || !ListBox1->currentItem()->isSelected()) {
        dialogos().mostra(QStringLiteral("Selecione um campo da lista ao lado para posicionar..."));
        return;
    }
    const int para = de + passo;
    if (para < 0 || para >= ListBox1->count())
        return;
    // takeItem hands the item to this function and insertItem gives it back to the list, so
    // nothing may return in between. The target needs no correction for the gap: moving A down in
    // A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem* item = ListBox1->takeItem(de);
    ListBox1->insertItem(para, item);
    ListBox1->setCurrentRow(para);
}

void TfoConfigOrdemCampos::BtnNivelAcimaClick() { move(-1); }
void TfoConfigOrdemCampos::BtnNivelAbaixoClick() { move(1); }

void TfoConfigOrdemCampos::BtnRestaurarClick()
{
    if (!Arquivo.isEmpty() && QFile::exists(Arquivo))
        QFile::remove(Arquivo);
    dialogos().mostra(QStringLiteral("A configuração de tabulação desta janela foi definida conforme o original.\n"
                                     "Saia da tela para que a config. tenha efeito...!"));
    // Leaving this off makes ConfiguraOrdemTabulacao return before grava, which would write the
    // deleted file again.
    Confirmado = false;
    reject();
}

bool ConfiguraOrdemTabulacao(OrdemTabulacao& ordem, const QString& diretorioIni, QWidget* pai)
{
    TfoConfigOrdemCampos editor(pai);
    editor.preenche(ordem.rotulos());
    const QString achado = caminhos::achaSemCaixa(diretorioIni, ordem.nomeArquivo());
    editor.Arquivo = achado.isEmpty() ? diretorioIni + QLatin1Char('/') + ordem.nomeArquivo() : achado;
    dialogos().executa(editor);
    if (!editor.Confirmado)
        return false;
    ordem.reordena(editor.rotulos());
    // A failed write is reported but the result stays true, because ordem already holds the new
    // order in memory.
    if (!ordem.grava(diretorioIni))
        dialogos().erro(QStringLiteral("Não foi possível gravar a ordem dos campos em ") + editor.Arquivo);
    return true;
}

} // namespace krav
