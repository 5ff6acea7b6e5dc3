// The till item window's commands: the keys of its editors, the product
// search, the discount check on leaving it, the description change on the
// item list and the forced exit.

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "pos/TFoFrenteCaixa.h"
#include "pos/TfoPesquisaFacilProdutos.h"
#include "pos/comandos_itens_caixa.h"
#include "pos/cancelamento_caixa.h"
#include "pos/tef_configuracao.h"
#include "data/modulos/dm_filial.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QComboBox>
#include <QSqlQuery>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

// The editors, DBGrid1 and the window's QVBoxLayout must exist before this runs: the new row goes
// into that layout at index 1, and the signals of the editors are connected here.
void TFoFrenteCaixa::montaComandos()
{
    auto* linha = new QHBoxLayout;
    BotaoPesquisaProduto = new QPushButton(QStringLiteral("F5 - Pesquisa"), this);
    BotaoPesquisaProduto->setObjectName(QStringLiteral("BotaoPesquisaProduto"));
    BotaoSairForcado = new QPushButton(QStringLiteral("X"), this);
    BotaoSairForcado->setObjectName(QStringLiteral("BotaoSairForcado"));
    for (QPushButton* b : {BotaoPesquisaProduto, BotaoSairForcado}) {
        // Without a focus policy a click on either button leaves the keyboard focus in the editor
        // that has it.
        b->setFocusPolicy(Qt::NoFocus);
        linha->addWidget(b);
    }
    PInfoItem = new QLabel(this);
    PInfoItem->setObjectName(QStringLiteral("PInfoItem"));
    PInfoItem->hide();
    linha->addWidget(PInfoItem, 1);
    montaCoresTamanhos(linha);
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, linha);
    // textChanged also fires on setText, so a code written by the product search or by the size
    // and colour lists is looked up like a typed one. The price uses textEdited, which only the
    // operator's typing fires; with textChanged the automatic price would clear its own flag.
    connect(edReferencia, &QLineEdit::textChanged, this, &TFoFrenteCaixa::referenciaMudou);
    connect(edPreco, &QLineEdit::textEdited, this, [this] { precoAutomatico_ = false; });
    edPreco->setReadOnly(PrecoSomenteLeitura(contexto().FatModNf));
    // With card payment the discount is not offered.
    if (ConfiguracaoTef().Ativo)
        edDesconto->hide();
    // The forced exit is offered with the printer that may stay blocked.
    BotaoSairForcado->setVisible(contexto().ModeloEcf.trimmed().toUpper() == QLatin1String("EPSON"));
    connect(BotaoPesquisaProduto, &QPushButton::clicked, this, [this] { pesquisaProduto(); });
    connect(BotaoSairForcado, &QPushButton::clicked, this, [this] {
        EnviaLogFinalizacao(this, logica_->LogFinalizacao);
        accept();
    });
    auto* altera = new QAction(QString::fromUtf8("Altera Descrição do Item"), DBGrid1);
    altera->setObjectName(QStringLiteral("AlteraDescriodoItem1"));
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->addAction(altera);
    connect(altera, &QAction::triggered, this, [this] {
        // The action stays in the grid's menu even with no items, so the row is checked here
        // before Num_Item is read.
        if (!itens_.Active() || itens_.IsEmpty())
            return;
        const int item = int(itens_[QStringLiteral("Num_Item")].AsInteger());
        executaComAviso([&] {
            if (AlteraDescricaoItem(logica_->venda(), item))
                itens_.Refresh();
        });
    });
}

// Runs at each change of the reference, so a code is looked up while still incomplete.
// precoAutomatico_ tells a price found this way from a typed one: if "12" matches a product and
// fills in 3,50, going on to "123" hands PrecoDoProduto a 0 instead of 3,50, while a price typed
// by the operator is passed on as it stands.
void TFoFrenteCaixa::referenciaMudou(const QString& texto)
{
    const Contexto& c = contexto();
    if (texto.trimmed().isEmpty()) {
        // The price text is left alone here; without the flag, the next lookup passes it on as a
        // given price.
        precoAutomatico_ = false;
        return;
    }
    // Just the first letter of FatCodRefe counts. A closed table or a blank field falls back to
    // "C", which also keeps modo.at(0) below valid.
    QString modo = DMFilial().TFilial.Active() ? DMFilial().TFilial[QStringLiteral("FatCodRefe")].AsString().trimmed().left(1) : QString();
    if (modo.isEmpty())
        modo = QStringLiteral("C");
    // The two lists are created only for the installations named in montaCoresTamanhos, hence the
    // pointer test.
    if (DBLookupComboBox1 && DBLookupComboBox2) {
        const ReferenciaCaixa r = DecodificaReferenciaCaixa(c.FatModNf, texto, modo.at(0));
        if (!r.tamanho.isEmpty()) {
            // Selecting by program does not emit activated, so the reference is not rewritten from
            // here. A code not in the list gives -1 from findData, which leaves the list with
            // nothing selected.
            DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(r.tamanho.toInt()));
            DBLookupComboBox2->setCurrentIndex(DBLookupComboBox2->findData(r.cor.toInt()));
        }
    }
    ProdutoDoCodigo p;
    executaComAviso([&] { p = ProdutoDaReferencia(c.FatModNf, texto, modo.at(0)); });
    PInfoItem->setText(p.informacoes);
    PInfoItem->setVisible(true);
    // A price left by an earlier, shorter code is removed, since it belongs to another product; a
    // typed price stays.
    if (!p.achado) {
        if (precoAutomatico_)
            edPreco->clear();
        return;
    }
    // A price the code's first characters' product put there counts as none.
    const double precoItem =
        precoAutomatico_ ? 0 : QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(edPreco->text().trimmed());
    if (const std::optional<double> preco =
            PrecoDoProduto(c.FatModNf, precoItem, p.lista1, p.lista5, p.dataL5, logica_->venda().entrada, logica_->venda().codClifor))
    {
        // The same Brazilian locale reads this text back above, so 1234.5 goes out as "1.234,50"
        // and returns as 1234.5. Without a price from PrecoDoProduto the editor keeps its text.
        edPreco->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(*preco, 'f', 2));
        precoAutomatico_ = true;
    }
}

void TFoFrenteCaixa::montaCoresTamanhos(QHBoxLayout* linha)
{
    const int inst = contexto().FatModNf;
    // Other installations get no lists, and the two pointers are left unassigned.
    if (!QList<int>{51, 148, 132, 177, 222, 277}.contains(inst))
        return;
    // A list of (code, text) of a small registry, the code kept as the item's data.
    auto lista = [&](const char* nome, const char* rotulo, const QString& sql) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        // The lists take focus by mouse only, so the Tab key does not stop at them.
        c->setFocusPolicy(Qt::ClickFocus);
        executaComAviso([&] {
            QSqlQuery q = bancoEmpresa().executa(sql);
            while (q.next())
                c->addItem(q.value(1).toString().trimmed(), q.value(0).toInt());
        });
        // Adding the first entry selects it, so the selection is taken away again to start with no
        // size or colour chosen.
        c->setCurrentIndex(-1);
        linha->addWidget(new QLabel(QString::fromLatin1(rotulo), this));
        linha->addWidget(c);
        return c;
    };
    executaComAviso([] {
        for (const char* t : {"Cores", "Tamanhos"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
    });
    DBLookupComboBox1 = lista("DBLookupComboBox1", "Tamanho", QStringLiteral("SELECT Codigo, Tamanho FROM Tamanhos ORDER BY Codigo"));
    DBLookupComboBox2 = lista("DBLookupComboBox2", "Cor", QStringLiteral("SELECT Codigo, Descricao FROM Cores ORDER BY Codigo"));
    // A size or colour chosen rewrites the code in the reference editor.
    connect(DBLookupComboBox1, &QComboBox::activated, this, [this, inst](int i) {
        edReferencia->setText(ReferenciaComTamanho(inst, edReferencia->text(), DBLookupComboBox1->itemData(i).toInt()));
        edReferencia->setFocus();
    });
    // A colour code of 0 leaves the reference as it is, unlike the size list, which passes any
    // code on. Focus returns to the reference in both cases.
    connect(DBLookupComboBox2, &QComboBox::activated, this, [this](int i) {
        if (const int cor = DBLookupComboBox2->itemData(i).toInt(); cor != 0)
            edReferencia->setText(ReferenciaComCor(edReferencia->text(), cor));
        edReferencia->setFocus();
    });
}

void TFoFrenteCaixa::pesquisaProduto()
{
    // Clearing first makes the setText below a real change even when the same product is picked
    // again; otherwise textChanged would not fire and no lookup would follow. If the search gives
    // no code, the reference stays empty.
    edReferencia->clear();
    // The code is padded with zeros to eight digits: 123 becomes "00000123".
    if (const int codigo = PesquisaProdutoCaixa(this); codigo > 0)
        edReferencia->setText(QStringLiteral("%1").arg(codigo, 8, 10, QLatin1Char('0')));
    edReferencia->setFocus();
}

// Tells whether the discount editor may be left. saindoDesconto_ stops the check from running
// inside itself, as a message shown during it can move the focus and bring control back here.
bool TFoFrenteCaixa::saiDesconto()
{
    if (saindoDesconto_)
        return true;
    saindoDesconto_ = true;
    bool ok = true;
    // A blank or unreadable text converts to 0 and is checked as no discount.
    const double desconto = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(edDesconto->text().trimmed());
    executaComAviso([&] { ok = DescontoItemLiberado(contexto().FatModNf, desconto, edDesconto->isEnabled()); });
    // The focus is set from the event loop, after the focus change in progress has ended; setting
    // it at once could be undone by that change. With edDesconto as the context, the call is
    // dropped if the editor is destroyed first.
    if (!ok)
        QTimer::singleShot(0, edDesconto, [this] { edDesconto->setFocus(); });
    saindoDesconto_ = false;
    return ok;
}

// True means the key was used up here; false leaves it to the editor's normal handling.
bool TFoFrenteCaixa::comandoTecla(QObject* alvo, QKeyEvent* e)
{
    const int tecla = e->key();
    if (tecla == Qt::Key_F4)
        return true;  // swallowed
    if (alvo == edReferencia) {
        switch (tecla) {
        case Qt::Key_F5:
            pesquisaProduto();
            return true;
        case Qt::Key_F8:
            cancelaItem();
            return true;
        case Qt::Key_Down:
            edQuantidade->setFocus();
            return true;
        case Qt::Key_Up:
            edDesconto->setFocus();
            return true;
        // For installation 193 only, F2 replaces the price with the product's LISTA2; elsewhere
        // the key passes through.
        case Qt::Key_F2:
            if (contexto().FatModNf != 193)
                return false;
            executaComAviso([&] {
                const ReferenciaCaixa r = DecodificaReferenciaCaixa(193, edReferencia->text(), QLatin1Char('C'));
                // The decoded text decides the column: Referencia when porReferencia is set,
                // otherwise Cod_Reduz. The bound value follows the same choice and must stay in
                // step with the SQL.
                const QVariant lista2 =
                    bancoEmpresa().escalar(r.porReferencia ? QStringLiteral("SELECT LISTA2 FROM Estproma WHERE Filial = ? AND Referencia = ?")
                                                           : QStringLiteral("SELECT LISTA2 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                           {contexto().FilialAtual, r.porReferencia ? QVariant(r.referencia) : QVariant(r.codigo)});
                if (lista2.isValid())
                    edPreco->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(lista2.toDouble(), 'f', 2));
            });
            return true;
        default:
            return false;
        }
    }
    // Down goes from reference to quantity to price. Up goes from discount to quantity to
    // reference, and from reference round to discount.
    if (alvo == edQuantidade && tecla == Qt::Key_Down) {
        edPreco->setFocus();
        return true;
    }
    if (alvo == edQuantidade && tecla == Qt::Key_Up) {
        edReferencia->setFocus();
        return true;
    }
    if (alvo == edDesconto && tecla == Qt::Key_Up) {
        edQuantidade->setFocus();
        return true;
    }
    return false;
}

} // namespace krav
