/*
 * Edits the six supplier notes of one product in one branch, all held in a single row of
 * ObsFornProd. The constructor makes sure of that row and loads it into the boxes, and "Gravar"
 * writes all six back with one UPDATE. EditaObservacoesFornecedor wraps the dialog and returns
 * true only when it was accepted, which follows a successful save.
 */
#include "products/TfoRecebeObsFornProd.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/busca_texto.h"
#include "data/consulta_linhas.h"
#include "products/enter_avanca.h"
#include "products/observacoes_produto.h"
#include "ui/campo_dados.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

namespace {

// Applies to loaded text as well as typed text, since setMaxLength also cuts what setText puts in.
// If the columns are ever widened, raise this too, or saving would write shortened notes back.
constexpr int TamanhoObservacao = 100;

} // namespace

TfoRecebeObsFornProd::TfoRecebeObsFornProd(Banco& b, int filial, int codReduz, QWidget* pai)
    : QDialog(pai), b_(b), filial_(filial), codReduz_(codReduz)
{
    setObjectName(QStringLiteral("TfoRecebeObsFornProd"));
    setWindowTitle(QStringLiteral("Observações dos Fornecedores do Produto"));
    auto* grade = new QGridLayout(this);
    for (int i = 0; i < 6; ++i) {
        auto* rotulo = new QLabel(QStringLiteral("Fornecedor %1").arg(i + 1), this);
        EdObsForn[size_t(i)] = new QLineEdit(this);
        EdObsForn[size_t(i)]->setObjectName(QStringLiteral("EdObsForn%1").arg(i + 1));
        EdObsForn[size_t(i)]->setMaxLength(TamanhoObservacao);
        EdObsForn[size_t(i)]->setMinimumWidth(420);
        rotulo->setBuddy(EdObsForn[size_t(i)]);
        grade->addWidget(rotulo, i, 0);
        grade->addWidget(EdObsForn[size_t(i)], i, 1);
        EdObsForn[size_t(i)]->installEventFilter(this);
    }
    auto* botoes = new QHBoxLayout;
    JvXPButton1 = new QPushButton(QStringLiteral("Gravar"), this);
    JvXPButton1->setObjectName(QStringLiteral("JvXPButton1"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Otherwise QDialog could make one of these its default button, and an Enter that the event
    // filter lets through would press it.
    for (QPushButton* p : {JvXPButton1, btnCancelar}) {
        p->setAutoDefault(false);
        botoes->addWidget(p);
    }
    grade->addLayout(botoes, 6, 1, Qt::AlignRight);
    connect(JvXPButton1, &QPushButton::clicked, this, [this] { JvXPButton1Click(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Comes before the SELECT and matters for saving too: the UPDATE in JvXPButton1Click inserts
    // nothing, so without a row it would change none.
    garanteObservacoesFornecedor(b_, filial_, codReduz_);
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT ObsForn1, ObsForn2, ObsForn3, ObsForn4, ObsForn5, ObsForn6 FROM ObsFornProd "
                                  "WHERE Filial = ? AND Cod_Reduz = ?"),
                   {filial_, codReduz_}, [&](const LinhaConsulta& r) {
                       for (int i = 0; i < 6; ++i)
                           EdObsForn[size_t(i)]->setText(r.texto(i));
                   });
    EdObsForn[0]->setFocus();
}

bool TfoRecebeObsFornProd::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QDialog::eventFilter(objeto, evento);
}

void TfoRecebeObsFornProd::JvXPButton1Click()
{
    // The dialog closes only if this returns true; on false the typed notes stay in the boxes for
    // another try.
    const bool gravou = executaComAviso([&] {
        QVariantList valores;
        // Array order is column order, so EdObsForn[0] fills ObsForn1. The loop ends before the
        // UPDATE starts, so every text has been through verificaTextoGravavel before anything is
        // written.
        for (QLineEdit* e : EdObsForn) {
            verificaTextoGravavel(e->text());
            valores << b_.paraMotor(e->text());
        }
        // These two come last to match the WHERE clause: six notes, then branch and product, for
        // the eight placeholders.
        valores << filial_ << codReduz_;
        b_.executa(QStringLiteral("UPDATE ObsFornProd SET ObsForn1 = ?, ObsForn2 = ?, ObsForn3 = ?, ObsForn4 = ?, ObsForn5 = ?, "
                                  "ObsForn6 = ? WHERE Filial = ? AND Cod_Reduz = ?"),
                   valores);
    });
    if (gravou)
        accept();
}

bool EditaObservacoesFornecedor(Banco& b, int filial, int codReduz, QWidget* pai)
{
    TfoRecebeObsFornProd dialogo(b, filial, codReduz, pai);
    return dialogos().executa(dialogo) == QDialog::Accepted;
}

} // namespace krav
