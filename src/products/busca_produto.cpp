/*
 * Positions a product list's cursor from three search boxes. The widget filters its boxes' focus
 * and key events: entering a box empties them and has the logic switch the table's index, typing
 * passes the text on to be sought under that index, and Enter runs the screen's callback. The
 * index chosen on entry must match the box typed in, since the search keys are built for it. Two
 * flags keep text written by the program and returns of the focus from counting as a new entry.
 */
#include "products/busca_produto.h"

#include "data/dataset.h"
#include "services/registro.h"
#include "ui/grade_dados.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace krav {

QString indiceDaBusca(BuscaProduto b)
{
    switch (b) {
    case BuscaProduto::Codigo: return QString();
    case BuscaProduto::Descricao: return QStringLiteral("Nome");
    case BuscaProduto::Referencia: return QStringLiteral("referencia do produto");
    }
    return QString();
}

void montaListaProdutos(GradeDados& grade, Table& produtos, int filial,
                        const std::vector<std::pair<QString, QString>>& colunas)
{
    produtos.SetFilter(QStringLiteral("Filial = ?"), {filial});
    produtos.Open();
    QStringList campos;
    for (const auto& [campo, titulo] : colunas) {
        campos << campo;
        produtos[campo].DisplayLabel = titulo;
    }
    grade.setCampos(campos);
    // A code or name typed below lands anywhere in a large table: the list
    // starts again at the product found.
    grade.modelo().setRecomecaNoAtual(true);
    grade.modelo().setTamanhoPagina(25);
    grade.setDataSource(&produtos);
}

BuscaProdutoLogica::BuscaProdutoLogica(Table& produtos, int filial) : produtos_(produtos), filial_(filial) {}

void BuscaProdutoLogica::entra(BuscaProduto b)
{
    if (produtos_.Active() && produtos_.IndexName().compare(indiceDaBusca(b), Qt::CaseInsensitive) == 0)
        return;
    // The row's code is read before the index changes and used afterwards to put the cursor back
    // on the same product. A closed or empty table has no row to restore.
    const bool tinha = produtos_.Active() && !produtos_.IsEmpty();
    const QVariant codigo = tinha ? produtos_[QStringLiteral("Cod_Reduz")].Value() : QVariant();
    if (!TrocaIndiceTabela(produtos_, indiceDaBusca(b)))
        return;
    if (tinha)
        produtos_.Locate(QStringLiteral("Filial;Cod_Reduz"), {filial_, codigo});
}

bool BuscaProdutoLogica::digita(BuscaProduto b, const QString& texto)
{
    if (!produtos_.Active())
        produtos_.Open();
    switch (b) {
    case BuscaProduto::Codigo: {
        bool ok = false;
        const qint64 codigo = texto.trimmed().toLongLong(&ok);
        // 2147483647 is the largest signed 32-bit integer: 3000000000 is refused here instead of
        // being sought. Blank text already fails the conversion.
        if (!ok || codigo < 0 || codigo > 2147483647)
            return false;
        return produtos_.FindKey({filial_, codigo});
    }
    case BuscaProduto::Descricao:
    case BuscaProduto::Referencia:
        // The nearest row needs no exact match, so the answer says only whether the list has rows.
        produtos_.FindNearest({filial_, texto});
        return !produtos_.IsEmpty();
    }
    return false;
}

CaixasBuscaProduto::CaixasBuscaProduto(Table& produtos, int filial, QWidget* pai)
    : QWidget(pai), logica_(produtos, filial)
{
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    const auto caixa = [&](const QString& nome, const QString& rotulo) {
        auto* l = new QLabel(rotulo, this);
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        l->setBuddy(e);
        linha->addWidget(l);
        linha->addWidget(e);
        e->installEventFilter(this);
        return e;
    };
    EdCodigo = caixa(QStringLiteral("EdCodigo"), QStringLiteral("Codigo"));
    EdDescricao = caixa(QStringLiteral("EdDescricao"), QStringLiteral("Descrição"));
    EdReferencia = caixa(QStringLiteral("EdReferencia"), QStringLiteral("Referência"));
    for (QLineEdit* e : {EdCodigo, EdDescricao, EdReferencia}) {
        // textEdited comes from typing and not from setText or clear, so limpa and mostraCodigo
        // start no search through this connection.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString& texto) {
            guardaCodigo_ = false;
            logica_.digita(buscaDe(e), texto);
        });
    }
}

void CaixasBuscaProduto::limpa()
{
    // While the flag is up, a focus entry reaching eventFilter does not start another clearing.
    limpando_ = true;
    for (QLineEdit* e : {EdCodigo, EdDescricao, EdReferencia})
        e->clear();
    limpando_ = false;
}

void CaixasBuscaProduto::mostraCodigo(int codigo)
{
    // The order counts: the boxes are emptied before the code is written, and the code index is in
    // place before digita seeks branch and code under it. The flag goes up last, so that the next
    // focus entry keeps the text.
    limpa();
    logica_.entra(BuscaProduto::Codigo);
    EdCodigo->setText(QString::number(codigo));
    logica_.digita(BuscaProduto::Codigo, EdCodigo->text());
    guardaCodigo_ = true;
}

BuscaProduto CaixasBuscaProduto::buscaDe(QObject* objeto) const
{
    if (objeto == EdDescricao)
        return BuscaProduto::Descricao;
    if (objeto == EdReferencia)
        return BuscaProduto::Referencia;
    return BuscaProduto::Codigo;
}

bool CaixasBuscaProduto::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::FocusIn && objeto == EdCodigo && guardaCodigo_) {
        // The show may enter the box more than once (the dialog's own
        // focus, then the window's activation): the code stays until the
        // clerk types or leaves the box.
        logica_.entra(BuscaProduto::Codigo);
    } else if (evento->type() == QEvent::FocusOut && objeto == EdCodigo) {
        const Qt::FocusReason porque = static_cast<QFocusEvent*>(evento)->reason();
        // Switching windows or opening a popup takes the focus without the clerk leaving the box,
        // so the written code stays protected.
        if (porque != Qt::ActiveWindowFocusReason && porque != Qt::PopupFocusReason)
            guardaCodigo_ = false;
    } else if (evento->type() == QEvent::FocusIn && !limpando_) {
        guardaCodigo_ = false;
        limpa();
        logica_.entra(buscaDe(objeto));
    } else if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && aoConfirmar) {
            aoConfirmar();
            // Returning true consumes the key, so the box does not receive it. Without a callback,
            // Enter goes on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

} // namespace krav
