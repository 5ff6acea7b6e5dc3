/*
 * Lists the branch's invoices, positions the list by the number typed, and sends the user to the
 * entry screen to add or alter a document. The entry screen and this one take turns: mostraEntrada
 * shows the entry and hides the list, and the entry's fechada signal reopens the list on the
 * document just handled and shows it again. An alteration is prepared by manutencao and placed in
 * the entry before it is shown, because showing is what makes the entry take it up.
 */
#include "invoicing/beneficiamento/TfoEscolheNotaSarvi.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/TfoMovFaturaSarvi.h"
#include "invoicing/beneficiamento/dm_notas.h"
#include "ui/grade_dados.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TfoEscolheNotaSarvi::TfoEscolheNotaSarvi(QWidget* parent) : QWidget(parent), manutencao(bancoEmpresa())
{
    setObjectName(QStringLiteral("foEscolheNotaSarvi"));
    setWindowTitle(QStringLiteral("Manutenção de Nota Fiscal"));
    auto* raiz = new QVBoxLayout(this);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Pesquisa nota"), this));
    edNota = new QLineEdit(this);
    edNota->setObjectName(QStringLiteral("edNota"));
    edNota->installEventFilter(this);
    busca->addWidget(edNota);
    busca->addStretch();
    raiz->addLayout(busca);
    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->modelo().setTamanhoPagina(lista.QNotas.PaginaInicial());
    DBGrid1->setDataSource(&lista.QNotas);
    DBGrid1->setCampos({QStringLiteral("Num_Nota"), QStringLiteral("Tipo_Nota"), QStringLiteral("Cod_Clifor"),
                        QStringLiteral("Nome"), QStringLiteral("DT_ENTRADA"), QStringLiteral("Nat_Oper"),
                        QStringLiteral("VLR_NOTA")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the list for the buttons rather than walking its cells.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->installEventFilter(this);
    raiz->addWidget(DBGrid1, 1);
    auto* botoes = new QHBoxLayout;
    // The pointer is taken by reference, so one call creates the button, names it, lays it out and
    // stores it in its member.
    auto botao = [&](QPushButton*& b, const char* nome, const char* texto) {
        b = new QPushButton(QString::fromLatin1(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
    };
    botao(btnIncluir, "btnIncluir", "Incluir");
    botao(btnAlterar, "btnAlterar", "Alterar");
    botao(btnExcluir, "btnExcluir", "Excluir");
    botao(btnFechar, "btnFechar", "Fechar");
    raiz->addLayout(botoes);
    connect(edNota, &QLineEdit::textChanged, this, &TfoEscolheNotaSarvi::edNotaChange);
    connect(btnIncluir, &QPushButton::clicked, this, &TfoEscolheNotaSarvi::btnIncluirClick);
    connect(btnAlterar, &QPushButton::clicked, this, &TfoEscolheNotaSarvi::btnAlterarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfoEscolheNotaSarvi::btnExcluirClick);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 420);
}

// Defined here, where TfoMovFaturaSarvi is a complete type; the unique_ptr in the header could not
// delete the merely declared class.
TfoEscolheNotaSarvi::~TfoEscolheNotaSarvi() = default;

void TfoEscolheNotaSarvi::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TfoEscolheNotaSarvi::FormShow()
{
    // A later showing keeps the open cursor. Setting the ReabreDados property to true makes the
    // next showing read the list again.
    if (PrimeiraExibicao || !lista.QNotas.Active()) {
        lista.abre(contexto().FilialAtual);
        PrimeiraExibicao = false;
    }
    edNotaChange();
    // The search runs before this line because gaining the focus clears the field (see
    // eventFilter).
    edNota->setFocus();
}

void TfoEscolheNotaSarvi::edNotaChange()
{
    // An emptied field leaves the list where it stands; otherwise the clearing on focus would lose
    // the position.
    if (!edNota->text().isEmpty())
        lista.pesquisa(edNota->text());
}

// A number of 0 stands for no document: the list is reopened without a search.
void TfoEscolheNotaSarvi::reabre(int numero)
{
    lista.abre(contexto().FilialAtual);
    if (numero)
        lista.pesquisa(QString::number(numero));
}

TfoMovFaturaSarvi* TfoEscolheNotaSarvi::entrada()
{
    // entrada_ is a QPointer and turns null if the screen it points to is destroyed, so the next
    // call looks for one again.
    if (!entrada_)
        entrada_ = formularios().instancia<TfoMovFaturaSarvi>(QStringLiteral("TfoMovFaturaSarvi"));
    if (!entrada_) {
        propria_ = std::make_unique<TfoMovFaturaSarvi>();
        entrada_ = propria_.get();
    }
    return entrada_;
}

void TfoEscolheNotaSarvi::mostraEntrada(int modo)
{
    TfoMovFaturaSarvi* t = entrada();
    // The same entry screen serves one opening after another. Without dropping the earlier
    // connection, the second closing would run the handler twice, the third three times.
    disconnect(t, &TfoMovFaturaSarvi::fechada, this, nullptr);
    connect(t, &TfoMovFaturaSarvi::fechada, this, [this, t] {
        const int numero = t->logica.chave ? t->logica.chave->numNota : 0;
        reabre(numero);
        show();
        // Set after show(), whose FormShow gives the field the focus and so can clear it.
        if (numero)
            edNota->setText(QString::number(numero));
    });
    // The mode (1 to add, 2 to alter) goes in before show(), which runs the entry's FormShow.
    t->setTag(modo);
    t->show();
    hide();
}

void TfoEscolheNotaSarvi::btnIncluirClick() { mostraEntrada(1); }

void TfoEscolheNotaSarvi::btnAlterarClick()
{
    const std::optional<ChaveDocumento> k = lista.selecionada();
    if (!k)
        return;
    // An empty result means there is nothing to alter, and the list stays on screen.
    std::optional<AlteracaoNotaSimples> a = manutencao.alteracao(*k, contexto().FatModNf);
    if (!a)
        return;
    // entrada() gives mostraEntrada the same screen again, so the alteration moved in here is the
    // one its FormShow finds.
    entrada()->alteracao = std::move(a);
    mostraEntrada(2);
}

void TfoEscolheNotaSarvi::btnExcluirClick()
{
    const std::optional<ChaveDocumento> k = lista.selecionada();
    if (!k)
        return;
    manutencao.exclusao(*k);
    // The list is reopened whatever exclusao did, so it shows what the table now holds.
    reabre(k->numNota);
}

bool TfoEscolheNotaSarvi::eventFilter(QObject* o, QEvent* e)
{
    // Coming back to the field starts a new number instead of adding digits to the old one.
    if (e->type() == QEvent::FocusIn && o == edNota)
        edNota->clear();
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == edNota) {
                DBGrid1->setFocus();
                return true;
            }
            if (o == DBGrid1) {
                btnAlterarClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void registraFormulariosNotaSimples()
{
    // The second name below has to match the text entrada() asks for, or the list falls back on a
    // screen of its own.
    formularios().registra(QStringLiteral("TfoEscolheNotaSarvi"), [] { return new TfoEscolheNotaSarvi; });
    formularios().registra(QStringLiteral("TfoMovFaturaSarvi"), [] { return new TfoMovFaturaSarvi; });
}

} // namespace krav
