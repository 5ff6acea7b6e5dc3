/*
 * Fills four tabs of the product screen with controls and ties them to the detail logic. Three
 * tabs share one panel type: a grid over the detail rows, browsing buttons and a form visible only
 * while the logic is editing. Buttons call the logic, and its aoMudar callback makes the panel
 * refresh itself. The entries tab instead has a start date and a read-only grid filled by a query.
 * Changing tabs opens the rows of the tab shown and then sets its locks.
 */
#include "products/abas_produto_tela.h"
#include "products/texto_utf8.h"

#include "core/contexto.h"
#include "products/TFoCadProduto.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace krav {

/// One detail tab: the grid of its rows, the buttons of browsing and an
/// editing panel whose controls are loaded when editing starts and written
/// back before its "OK" / "Gravar".
class PainelDetalhe {
public:
    // opcoes decides the control: null gives a line edit, a list gives a combo box. The list is
    // held by pointer and must stay alive while the panel is being built.
    struct Entrada {
        QString campo, rotulo;
        const std::vector<OpcaoFixa>* opcoes = nullptr;
    };
    // noPainel puts the button inside the form and enables it only while editing; the other
    // buttons stand below the grid and follow botoesHabilitados().
    struct Acao {
        QString nome, texto;
        std::function<void()> executa;
        bool noPainel = false;
        bool gravaAntes = false; ///< the panel's texts go into the row first
    };

    PainelDetalhe(QWidget* pagina, AbaDetalheProduto& aba, const QStringList& colunas, const std::vector<Entrada>& entradas,
                  const std::vector<Acao>& acoes)
        : aba_(aba)
    {
        // The code below needs a box layout for its stretch factor and nested layouts. A page with
        // another kind of layout, or with none, gets an extra widget that carries its own vertical
        // box.
        auto* caixa = qobject_cast<QBoxLayout*>(pagina->layout());
        if (!caixa) {
            auto* extra = new QWidget(pagina);
            if (pagina->layout())
                pagina->layout()->addWidget(extra);
            else
                (new QVBoxLayout(pagina))->addWidget(extra);
            caixa = new QVBoxLayout(extra);
        }
        grade_ = new GradeDados(pagina);
        grade_->setCampos(colunas);
        grade_->setDataSource(&aba.Linhas);
        caixa->addWidget(grade_, 1);
        auto* botoes = new QHBoxLayout;
        painel_ = new QWidget(pagina);
        auto* form = new QFormLayout(painel_);
        for (const Entrada& e : entradas) {
            QWidget* w = nullptr;
            if (e.opcoes) {
                auto* c = new QComboBox(painel_);
                for (const OpcaoFixa& o : *e.opcoes)
                    c->addItem(o.texto, o.valor);
                w = c;
            } else {
                w = new QLineEdit(painel_);
            }
            w->setObjectName(QStringLiteral("Ed") + e.campo);
            form->addRow(e.rotulo, w);
            controles_.push_back({e, w});
        }
        auto* linhaPainel = new QHBoxLayout;
        form->addRow(linhaPainel);
        // Adding a button to a layout moves it to the widget that owns the layout, so the noPainel
        // buttons appear and disappear with painel_.
        for (const Acao& a : acoes) {
            auto* b = new QPushButton(a.texto, pagina);
            b->setObjectName(a.nome);
            // Keeps Enter in a field from pressing this button when the screen is a dialog.
            b->setAutoDefault(false);
            (a.noPainel ? linhaPainel : botoes)->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, b, [this, a] {
                // The form's texts must be in the row before the action works on it. Actions
                // without gravaAntes, such as the cancelling ones, leave the typed text out of the
                // row.
                if (a.gravaAntes)
                    escreve();
                a.executa();
            });
            botoes_.push_back({a, b});
        }
        caixa->addLayout(botoes);
        caixa->addWidget(painel_);
        // The callback holds this panel, so it has to be cleared before the panel is destroyed,
        // which ~AbasProdutoTela does. The direct call sets the initial state.
        aba_.aoMudar = [this] { mostra(); };
        mostra();
    }

    // Brings grid, form and buttons in line with the logic's state. carregado_ limits loading to
    // the moment editing starts: a further call during the same edit leaves typed text alone, and
    // the end of editing clears the flag so that the next edit loads afresh.
    void mostra()
    {
        const bool editando = aba_.editando();
        if (editando && !carregado_)
            carrega();
        carregado_ = editando;
        grade_->setEnabled(!editando);
        painel_->setVisible(editando);
        for (auto& [a, b] : botoes_)
            b->setEnabled(a.noPainel ? editando : aba_.botoesHabilitados());
        if (editando && !controles_.empty())
            controles_.front().second->setFocus();
    }

private:
    // A stored value that is not among the options makes findData return -1, and the combo then
    // shows no choice; escreve turns that index into an empty variant.
    void carrega()
    {
        for (auto& [e, w] : controles_) {
            const QString texto = textoDoCampo(aba_.Linhas[e.campo]);
            if (auto* c = qobject_cast<QComboBox*>(w))
                c->setCurrentIndex(c->findData(aba_.Linhas[e.campo].AsString()));
            else
                static_cast<QLineEdit*>(w)->setText(texto);
        }
    }
    void escreve()
    {
        executaComAviso([&] {
            for (auto& [e, w] : controles_) {
                // Whatever is not a combo box is a line edit, since the constructor creates no
                // other control; the unchecked cast below relies on that. A combo writes its
                // option's value, not the text shown.
                if (auto* c = qobject_cast<QComboBox*>(w))
                    aba_.Linhas[e.campo].SetValue(c->currentIndex() < 0 ? QVariant() : c->currentData());
                else
                    escreveTexto(aba_.Linhas[e.campo], static_cast<QLineEdit*>(w)->text());
            }
        });
    }

    AbaDetalheProduto& aba_;
    GradeDados* grade_ = nullptr;
    QWidget* painel_ = nullptr;
    bool carregado_ = false;
    std::vector<std::pair<Entrada, QWidget*>> controles_;
    std::vector<std::pair<Acao, QPushButton*>> botoes_;
};

namespace {
using produtos::S;
} // namespace

// The three detail objects are built on the product's own table, which has to outlive them. Pages
// are found by object name: an absent page leaves its panel null, while its logic object exists
// all the same.
AbasProdutoTela::AbasProdutoTela(TFoCadProduto& tela)
    : QObject(&tela), regioes(tela.produto().Tabela), tamanhos(tela.produto().Tabela), observacoes(tela.produto().Tabela),
      tela_(tela)
{
    regioes.autorizaSenha = [&tela](int c) { return tela.produto().autorizaSenha(c); };
    if (auto* p = tela.findChild<QWidget*>(S("Pagina_Região Fiscal"))) {
        std::vector<PainelDetalhe::Entrada> e = {
            {QStringLiteral("ALIQUOTA"), QStringLiteral("Aliquota")},
            {QStringLiteral("BASEICMS"), QStringLiteral("Base Icms")},
            {QStringLiteral("ALIQCUPOM"), QStringLiteral("Aliq. Cupom")},
            {QStringLiteral("COD_CARIMB"), QStringLiteral("Carimbo")},
            {QStringLiteral("PercSubst"), QStringLiteral("% MVA")},
            {QStringLiteral("ModBc"), QStringLiteral("Mod. Base Calc Icms"), &opcoesModBc()},
            {QStringLiteral("ModBcST"), QStringLiteral("Mod. Base Calc Icms ST"), &opcoesModBcST()},
            {QStringLiteral("CstICMS"), QStringLiteral("Associar Automaticamente CST Icms"), &opcoesCstIcms()},
            {QStringLiteral("Base_IsentaOutras"), S("Em caso de Base e Aliq. de Icms ZERADOS, a base de icms deve ser:"),
             &opcoesBaseIsentaOutras()},
        };
        // In each action the first flag places the button in the form and the second writes the
        // form into the row beforehand. OK and X set both; Cancelar sets only the first, so it
        // does not write what was typed.
        painelRegioes_ = std::make_unique<PainelDetalhe>(
            p, regioes,
            QStringList{QStringLiteral("Cod_Reduz"), QStringLiteral("REGIAOFISC"), QStringLiteral("ALIQUOTA"),
                        QStringLiteral("BASEICMS"), QStringLiteral("ALIQCUPOM"), QStringLiteral("PercSubst")},
            e,
            std::vector<PainelDetalhe::Acao>{
                {QStringLiteral("AliqBaseBotaoIncluir"), QStringLiteral("Incluir"), [this] { regioes.AliqBaseBotaoIncluirClick(); }},
                {QStringLiteral("AliqBaseBotaoAlterar"), QStringLiteral("Alterar"), [this] { regioes.AliqBaseBotaoAlterarClick(); }},
                {QStringLiteral("AliqBaseBotaoExcluir"), QStringLiteral("Excluir"), [this] { regioes.AliqBaseBotaoExcluirClick(); }},
                {QStringLiteral("AliqBaseBotaoOK"), QStringLiteral("OK"), [this] { regioes.AliqBaseBotaoOKClick(); }, true, true},
                {QStringLiteral("AliqBaseBotaoCancelar"), QStringLiteral("Cancelar"), [this] { regioes.AliqBaseBotaoCancelarClick(); },
                 true},
                {QStringLiteral("Button10"), QStringLiteral(" X "), [this] { regioes.Button10Click(); }, true, true},
            });
    }
    if (auto* p = tela.findChild<QWidget*>(S("Pagina_Tamanho"))) {
        std::vector<PainelDetalhe::Entrada> e;
        // Makes the entries LISTA1 to LISTA6. The grid repeats these six after Tamanho but leaves
        // ParesTalao to the form.
        for (int n = 1; n <= 6; ++n)
            e.push_back({QStringLiteral("LISTA%1").arg(n), QStringLiteral("Lista %1").arg(n)});
        e.push_back({QStringLiteral("ParesTalao"), S("Pares por Talão")});
        e.push_back({QStringLiteral("GTIN_CodEAN"), QStringLiteral("Codigo EAN")});
        QStringList colunas{QStringLiteral("Tamanho")};
        for (int n = 1; n <= 6; ++n)
            colunas << QStringLiteral("LISTA%1").arg(n);
        colunas << QStringLiteral("GTIN_CodEAN");
        painelTamanhos_ = std::make_unique<PainelDetalhe>(
            p, tamanhos, colunas, e,
            std::vector<PainelDetalhe::Acao>{
                {QStringLiteral("TamanhoBotaoIncluir"), QStringLiteral("Incluir"), [this] { tamanhos.TamanhoBotaoIncluirClick(); }},
                {QStringLiteral("TamanhoBotaoAlterar"), QStringLiteral("Alterar"), [this] { tamanhos.TamanhoBotaoAlterarClick(); }},
                {QStringLiteral("TamanhoBotaoExcluir"), QStringLiteral("Excluir"), [this] { tamanhos.TamanhoBotaoExcluirClick(); }},
                {QStringLiteral("TamanhoBotaoOK"), QStringLiteral("OK"), [this] { tamanhos.TamanhoBotaoOKClick(); }, true, true},
                {QStringLiteral("TamanhoBotaoCancelar"), QStringLiteral("Cancelar"), [this] { tamanhos.TamanhoBotaoCancelarClick(); },
                 true},
            });
    }
    if (auto* p = tela.findChild<QWidget*>(S("Pagina_Observações"))) {
        painelObservacoes_ = std::make_unique<PainelDetalhe>(
            p, observacoes, QStringList{QStringLiteral("Sequencia"), QStringLiteral("Observacao")},
            std::vector<PainelDetalhe::Entrada>{{QStringLiteral("Observacao"), S("Observação")}},
            std::vector<PainelDetalhe::Acao>{
                {QStringLiteral("Button2"), QStringLiteral("Incluir"), [this] { observacoes.Button2Click(); }},
                {QStringLiteral("Button3"), QStringLiteral("Alterar"), [this] { observacoes.Button3Click(); }},
                {QStringLiteral("Button4"), QStringLiteral("Excluir"), [this] { observacoes.Button4Click(); }},
                {QStringLiteral("Button5"), QStringLiteral("Gravar"), [this] { observacoes.Button5Click(); }, true, true},
                {QStringLiteral("Button6"), QStringLiteral("Cancelar"), [this] { observacoes.Button6Click(); }, true},
            });
    }
    if (auto* p = tela.findChild<QWidget*>(S("Pagina_Entradas"))) {
        auto* caixa = qobject_cast<QBoxLayout*>(p->layout());
        if (!caixa && !p->layout())
            caixa = new QVBoxLayout(p);
        auto* linha = new QHBoxLayout;
        // The starting date is worked out by desdeEntradas from a context value and today; the
        // user can change it before searching.
        Desde = new QDateEdit(desdeEntradas(contexto().FatModNf, QDate::currentDate()), p);
        Desde->setObjectName(QStringLiteral("Desde"));
        Desde->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        Button7 = new QPushButton(QStringLiteral("Pesquisar"), p);
        Button7->setObjectName(QStringLiteral("Button7"));
        Button7->setAutoDefault(false);
        linha->addWidget(new QLabel(QStringLiteral("Desde"), p));
        linha->addWidget(Desde);
        linha->addWidget(Button7);
        linha->addStretch();
        Entradas = new QTableWidget(0, 7, p);
        Entradas->setObjectName(QStringLiteral("GridEntradas"));
        Entradas->setHorizontalHeaderLabels({QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Nota"),
                                             QStringLiteral("Entrada"), QStringLiteral("Quantidade"), QStringLiteral("Custo"),
                                             S("Preço")});
        Entradas->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (caixa) {
            caixa->addLayout(linha);
            caixa->addWidget(Entradas, 1);
        }
        connect(Button7, &QPushButton::clicked, this, &AbasProdutoTela::Button7Click);
    }
    // Qt signals only a change of tab, so the page already current at this moment is not reported.
    // The title is passed on because paginaMostrada chooses by text, not by position.
    if (tela.Paginas)
        connect(tela.Paginas, &QTabWidget::currentChanged, this,
                [this](int i) { paginaMostrada(tela_.Paginas->tabText(i)); });
}

// The panels are declared after the detail objects and are therefore destroyed first. Clearing the
// callbacks beforehand keeps a late notification from calling into a deleted panel.
AbasProdutoTela::~AbasProdutoTela()
{
    for (AbaDetalheProduto* a : {static_cast<AbaDetalheProduto*>(&regioes), static_cast<AbaDetalheProduto*>(&tamanhos),
                                 static_cast<AbaDetalheProduto*>(&observacoes)})
        a->aoMudar = nullptr;
}

// Opens the rows of the tab shown before applying its locks. The titles compared here must equal
// the tab texts exactly, accents included, or the tab falls through to the last branch.
void AbasProdutoTela::paginaMostrada(const QString& titulo)
{
    ProdutoLogica& l = tela_.produto();
    // True while the product is consulted and not being edited. Read-only is a separate reason to
    // lock: it is joined to this one for sizes and notes but handed over on its own to
    // TabSheet6Show.
    const bool bloqueado = l.consultando() && !l.editando();
    if (titulo == S("Região Fiscal")) {
        executaComAviso([&] { regioes.Linhas.Open(); });
        regioes.TabSheet6Show(bloqueado, l.somenteLeitura());
    } else if (titulo == QStringLiteral("Tamanho")) {
        executaComAviso([&] { tamanhos.Linhas.Open(); });
        tamanhos.bloqueia(bloqueado || l.somenteLeitura());
    } else if (titulo == S("Observações")) {
        executaComAviso([&] { observacoes.Linhas.Open(); });
        observacoes.bloqueia(bloqueado || l.somenteLeitura());
        observacoes.TabSheet10Show();
    } else if (titulo == QStringLiteral("Entradas")) {
        Button7Click();
    } else if (Entradas) {
        Entradas->setRowCount(0); // leaving the tab empties it
    }
}

void AbasProdutoTela::Button7Click()
{
    // Both pointers stay null when the entries page was not found.
    if (!Entradas || !Desde)
        return;
    ProdutoLogica& l = tela_.produto();
    // The branch and product code are read from the current row, so without one there is nothing
    // to search and the grid stays as it is.
    if (!l.Tabela.Active() || l.Tabela.IsEmpty())
        return;
    // Declared outside the wrapped call, so that a query failing in there leaves the list empty
    // and the grid then shows no rows instead of those of an earlier search.
    std::vector<EntradaProduto> lista;
    executaComAviso([&] {
        lista = entradasProduto(l.Tabela.banco(), int(l.Tabela[QStringLiteral("Filial")].AsInteger()),
                                int(l.Tabela[QStringLiteral("Cod_Reduz")].AsInteger()), Desde->date(), QDate::currentDate());
    });
    // Rows must exist before setItem can fill them. Setting the count also removes what is left of
    // a longer earlier result.
    Entradas->setRowCount(int(lista.size()));
    for (int i = 0; i < int(lista.size()); ++i) {
        const EntradaProduto& e = lista[size_t(i)];
        // The order follows the seven header labels. A quantity of 12.5 reads "12.50" and 5 March
        // 2024 reads "05/03/24"; the conversion to double serves display only.
        const QStringList valores = {QString::number(e.codClifor), e.nome, QString::number(e.numNota),
                                     e.dtEntrada.toString(QStringLiteral("dd/MM/yy")),
                                     QString::number(e.quantidade.paraDouble(), 'f', 2), QString::number(e.custo.paraDouble(), 'f', 2),
                                     QString::number(e.preco.paraDouble(), 'f', 2)};
        for (int c = 0; c < valores.size(); ++c)
            Entradas->setItem(i, c, new QTableWidgetItem(valores[c]));
    }
}

} // namespace krav
