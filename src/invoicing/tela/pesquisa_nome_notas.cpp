/*
 * Finds a client or supplier by typing the start of the name and returns the code chosen.
 * `PesquisaNomeCliNotas` holds the filtered, ordered cursor; the dialog feeds it each change of
 * the text and shows its rows. The result travels through one integer shared by the whole program,
 * set to 0 at the start and written only on OK or Enter in the grid, so any other way of closing
 * yields 0.
 */
#include "invoicing/tela/pesquisa_nome_notas.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

PesquisaNomeCliNotas::PesquisaNomeCliNotas(Banco& b, int filial) : clientes_(QStringLiteral("Clifor"), &b)
{
    b.garanteTabela(QStringLiteral("Clifor"));
    // Index, filter, fields and page size are all set before `Open`, so the first read already
    // obeys them. The seek in `posiciona` relies on this index being in name order.
    clientes_.SetIndexName(QStringLiteral("Nome do Cliente/Fornecedo"));
    clientes_.SetFilter(QStringLiteral("Filial = ?"), {filial});
    clientes_.SetFiltered(true);
    // A keystroke reads one page of what the grid shows, and only that.
    clientes_.SetCamposLidos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME")});
    // Asks for 31 rows: the grid's 30 and one more.
    clientes_.SetPaginaInicial(kLinhasGrade + 1);
    clientes_.Open();
}

bool PesquisaNomeCliNotas::posiciona(const QString& texto)
{
    if (clientes_.IsEmpty())
        return false;
    // The row found is taken only when its name begins with the text: else
    // the cursor keeps its row and the rows the grid shows, unread again.
    return clientes_.FindNearestSe({texto}, [&](const DataSet::Registro& r) {
        return clientes_.valorEm(r, QStringLiteral("NOME")).toString().startsWith(texto, Qt::CaseInsensitive);
    });
}

int PesquisaNomeCliNotas::codigoAtual()
{
    // An empty list gives 0, the same value as no choice.
    return clientes_.IsEmpty() ? 0 : int(clientes_[QStringLiteral("Cod_Clifor")].AsInteger());
}

int& ClientePesquisadoNotas()
{
    // The reference leads to a single static value, which outlives the dialog and keeps the last
    // choice until the next search resets it.
    static int codigo = 0;
    return codigo;
}

TfoPesqNomeCliNotas::TfoPesqNomeCliNotas(Banco& b, int filial, QWidget* pai) : QDialog(pai), pesquisa_(b, filial)
{
    setObjectName(QStringLiteral("TfoPesqNomeCliNotas"));
    setWindowTitle(QStringLiteral("Pesquisa nome de cliente/fornecedor das notas"));
    resize(520, 420);
    auto* raiz = new QVBoxLayout(this);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Nome"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    linha->addWidget(Edit1);
    raiz->addLayout(linha);
    Table& t = pesquisa_.clientes();
    t[QStringLiteral("Cod_Clifor")].DisplayLabel = QString::fromUtf8("Código");
    t[QStringLiteral("NOME")].DisplayLabel = QStringLiteral("Nome");
    Grade = new GradeDados(this);
    Grade->setObjectName(QStringLiteral("DBGrid1"));
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME")});
    Grade->ajustaPaginas(PesquisaNomeCliNotas::kLinhasGrade);
    Grade->setDataSource(&t);
    raiz->addWidget(Grade);
    auto* botoes = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    auto* cancela = new QPushButton(QStringLiteral("Cancelar"), this);
    cancela->setObjectName(QStringLiteral("Button2"));
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(cancela);
    raiz->addLayout(botoes);
    ClientePesquisadoNotas() = 0;
    // Runs on each change of the text, including the emptying when the box gets the focus.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& texto) { pesquisa_.posiciona(texto); });
    connect(ok, &QPushButton::clicked, this, [this] {
        ClientePesquisadoNotas() = pesquisa_.codigoAtual();
        accept();
    });
    connect(cancela, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->installEventFilter(this);
    Grade->installEventFilter(this);
    Edit1->setFocus();
}

// `pesquisa_` and its table are destroyed before QWidget deletes the child grid, so the grid is
// detached first.
TfoPesqNomeCliNotas::~TfoPesqNomeCliNotas() { Grade->setDataSource(nullptr); }

bool TfoPesqNomeCliNotas::eventFilter(QObject* alvo, QEvent* e)
{
    // Entering the name box empties it; Enter moves on to the grid and, on
    // the grid, chooses its row.
    if (alvo == Edit1 && e->type() == QEvent::FocusIn)
        Edit1->clear();
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (alvo == Edit1) {
                Grade->setFocus();
            } else {
                // Only the name box and the grid have this filter, so any other target is the
                // grid.
                ClientePesquisadoNotas() = pesquisa_.codigoAtual();
                accept();
            }
            // Consumed, or QDialog would take Enter as a press of its default button and close
            // from the name box.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

int PesquisaNomeClienteNotas(Banco& b, int filial)
{
    ClientePesquisadoNotas() = 0;
    // The window lives only for this call; the code is read from the shared value once the modal
    // run ends.
    TfoPesqNomeCliNotas janela(b, filial);
    dialogos().executa(janela);
    return ClientePesquisadoNotas();
}

} // namespace krav
