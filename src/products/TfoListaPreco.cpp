/*
 * Builds the options window of a price list from a ConfigListaPreco and starts the printing. The
 * bits of `caixas`, with a few other settings, decide which boxes are created; opcoes() tests the
 * optional ones for null and falls back to defaults. The first showing fills the lookup lists and
 * asks for the password, if there is one. "OK" then checks the order, gathers the options and
 * passes them to ImprimeListaPreco(), whose result helps decide whether the window closes. The
 * registration at the end opens the same class under each model's name.
 */
#include "products/TfoListaPreco.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/consulta_linhas.h"
#include "products/TFoCadNivel.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "products/TfoRelatoriosPrecos.h"
#include "products/botoes_lista.h"
#include "products/enter_avanca.h"
#include "services/senhas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <tuple>
#include <QTimer>

namespace krav {

// The password check is held in the member `senha` and called through it in showEvent(). The
// window deletes itself on closing, so it must be created with new.
TfoListaPreco::TfoListaPreco(const ConfigListaPreco& config, QWidget* pai)
    : QWidget(pai), senha(AutorizaSenhaFuncao), config_(config)
{
    setObjectName(config.tela);
    setWindowTitle(config.legenda);
    setAttribute(Qt::WA_DeleteOnClose);
    const OpcoesLista padrao;
    const bool porNome = config.ordem == OrdemLista::Nome;
    auto* g = new QGridLayout(this);
    int linha = 0;
    // Places a label and a box on the current row without advancing `linha`, so the caller can
    // still put a second box beside them, as with the end of a range.
    auto rotulado = [&](const QString& rotulo, QWidget* w, int coluna = 0) {
        g->addWidget(new QLabel(rotulo, this), linha, coluna);
        g->addWidget(w, linha, coluna + 1);
    };
    auto edit = [&](const QString& nome, const QString& texto, const QString& mascara = {}) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(nome);
        if (!mascara.isEmpty())
            e->setInputMask(mascara);
        return e;
    };
    // Indexed by level from 1 to 5; entry 0 is only a filler. Level 3 gets "9999".
    const char* mascaras[] = {"", "99", "999", "9999", "999", "999999"};
    const int caixas = config.caixas;
    if (caixas & ConfigListaPreco::Faixa) {
        if (!config.ordens.empty()) {
            ComboBox1 = new QComboBox(this);
            ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
            for (const auto& [nome, ordem] : config.ordens)
                ComboBox1->addItem(nome);
            // Index -1 shows no order at all, and btnOKClick() refuses to print until one is
            // chosen.
            ComboBox1->setCurrentIndex(config.semOrdemInicial ? -1 : 0);
            rotulado(QStringLiteral("Ordem"), ComboBox1);
            ++linha;
        }
        // The starting range follows config.ordem, not the entry shown in the combo. A
        // configuration without faixaPadrao starts with both ends empty.
        const auto [ini, fim] = config.faixaPadrao ? config.faixaPadrao(config.ordem) : std::pair<QString, QString>();
        meInicial = edit(config.nomeFaixaInicial, ini);
        meFinal = edit(config.nomeFaixaFinal, fim);
        rotulado(QStringLiteral("Inicial"), meInicial);
        g->addWidget(meFinal, linha++, 2);
        // Connected after setCurrentIndex() and after both range boxes exist, because ordemMudou()
        // writes to them without a null check.
        if (ComboBox1)
            connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ordemMudou(); });
    }
    // Stays empty until carregaEscolhas() fills it at the first showing.
    if (caixas & ConfigListaPreco::Nivel5) {
        DBLookupComboBox1 = new QComboBox(this);
        DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
        rotulado(QStringLiteral("Fornecedor"), DBLookupComboBox1);
        ++linha;
    }
    for (int n = 1; n <= 5 && !(caixas & ConfigListaPreco::SemNiveis); ++n) {
        meNivIni[size_t(n)] = edit(QStringLiteral("meNiv%1_Ini").arg(n), padrao.nivelInicial[size_t(n)], QString::fromLatin1(mascaras[n]));
        meNivFim[size_t(n)] = edit(QStringLiteral("meNiv%1_Fim").arg(n), padrao.nivelFinal[size_t(n)], QString::fromLatin1(mascaras[n]));
        rotulado(QStringLiteral("Nível %1").arg(n), meNivIni[size_t(n)]);
        g->addWidget(meNivFim[size_t(n)], linha++, 2);
    }
    if (!(caixas & ConfigListaPreco::SemNomes)) {
        Edit1 = edit(QStringLiteral("Edit1"), padrao.nomeInicial);
        Edit2 = edit(QStringLiteral("Edit2"), padrao.nomeFinal);
        rotulado(QStringLiteral("Nome Inicial"), Edit1);
        ++linha;
        rotulado(QStringLiteral("Nome Final"), Edit2);
        ++linha;
    }
    if (porNome || (caixas & ConfigListaPreco::Saldo)) {
        Edit3 = edit(QStringLiteral("Edit3"), QString());
        rotulado(QStringLiteral("Identificação"), Edit3);
        ++linha;
    }
    if (porNome) {
        rbLista1 = new QRadioButton(QStringLiteral("Lista 1"), this);
        rbLista2 = new QRadioButton(QStringLiteral("Lista 2"), this);
        rbLista1->setChecked(true);
        g->addWidget(new QLabel(QStringLiteral(" Lista "), this), linha, 0);
        g->addWidget(rbLista1, linha, 1);
        g->addWidget(rbLista2, linha++, 2);
    }
    if (caixas & ConfigListaPreco::Prazos)
        for (int k = 1; k <= 10; ++k) {
            DBLCBoxVenc[size_t(k)] = new QComboBox(this);
            DBLCBoxVenc[size_t(k)]->setObjectName(QStringLiteral("DBLCBoxVenc%1").arg(k));
            // Two rows of five: k = 7 goes to row linha + 1 and column 1 + 6 % 5 = 2. `linha` does
            // not move in this loop; the block below adds the two rows.
            g->addWidget(DBLCBoxVenc[size_t(k)], linha + (k - 1) / 5, 1 + (k - 1) % 5);
        }
    if (caixas & ConfigListaPreco::Prazos) {
        g->addWidget(new QLabel(QStringLiteral("Prazos"), this), linha, 0);
        linha += 2;
    }
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 99);
    SpinEdit1->setValue(1);
    auto* rotuloCopias = new QLabel(QStringLiteral("Copias"), this);
    g->addWidget(rotuloCopias, linha, 0);
    g->addWidget(SpinEdit1, linha, 1);
    mePaginaInicial = edit(QStringLiteral("mePaginaInicial"), QStringLiteral("001"), QStringLiteral("999"));
    auto* rotuloPagina = new QLabel(QStringLiteral("Pagina Inicial"), this);
    g->addWidget(rotuloPagina, linha, 2);
    g->addWidget(mePaginaInicial, linha++, 3);
    // Unlike rotulado(), this one advances `linha` itself, so consecutive calls stack the check
    // boxes.
    auto caixa = [&](const QString& nome, const QString& texto, bool marcada) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(nome);
        c->setChecked(marcada);
        g->addWidget(c, linha++, 1, 1, 3);
        return c;
    };
    // These boxes are hidden, not left out, because opcoes() reads them without a null check.
    if (caixas & ConfigListaPreco::SemCopias)
        for (QWidget* w : {static_cast<QWidget*>(rotuloCopias), static_cast<QWidget*>(SpinEdit1),
                           static_cast<QWidget*>(rotuloPagina), static_cast<QWidget*>(mePaginaInicial)})
            w->setVisible(false); // a box the member has not goes with its label
    cbInativos = caixa(QStringLiteral("cbInativos"), QStringLiteral("Emitir inativos"), false);
    cbInativos->setVisible(!(caixas & ConfigListaPreco::SemCopias));
    // Created for every configuration, since opcoes() reads it without a null check. It starts
    // checked, and hiding it does not change that: a window that does not show it still reports
    // niveisPrimeiraPagina as true.
    CheckBox1 = caixa(QStringLiteral("CheckBox1"), QStringLiteral("Niveis na primeira pagina"), true);
    CheckBox1->setVisible(!config.niveis.empty() && !porNome && !(caixas & (ConfigListaPreco::Saldo | ConfigListaPreco::SemCopias))
                          && config.ordens.empty());
    // Lists 1 to 3 start checked and lists 4 to 6 unchecked.
    if (caixas & ConfigListaPreco::Prazos)
        for (int n = 1; n <= 6; ++n)
            cbLista[size_t(n)] = caixa(QStringLiteral("cbLista%1").arg(n), QStringLiteral("Imprime Lista %1").arg(n), n <= 3);
    if (caixas & ConfigListaPreco::Saldo)
        cbSaldo = caixa(QStringLiteral("CheckBox2"), QStringLiteral("Emitir com saldo"), false);
    if (caixas & ConfigListaPreco::Nivel5)
        cbSomenteComPreco = caixa(QStringLiteral("CheckBox1"), QStringLiteral("Imprimir somente com preço"), false);
    if (caixas & ConfigListaPreco::ListasCt) {
        cbListarCt = caixa(QStringLiteral("cbListarCt"), QStringLiteral("Listar CT"), true);
        cbLista[2] = caixa(QStringLiteral("cbLista2"), QStringLiteral("Lista 2"), false);
        cbLista[3] = caixa(QStringLiteral("cbLista3"), QStringLiteral("Lista 3"), false);
        // A field apart from cbLista[4]: this one sets imprimeLista4, while the array entry sets
        // listas[4]. It is created together with boxes 2 and 3, which btnOKClick() relies on.
        cbLista4 = caixa(QStringLiteral("cbLista4"), QStringLiteral("Imprime Lista 4"), false);
    }
    if (!porNome && !(caixas & ConfigListaPreco::SemClassFiscal)) {
        cbClassi = caixa(QStringLiteral("cbClassi"), QStringLiteral("Class.Fiscal"), false);
        // Width 132 offers the commission and any other width the change date, so at most one of
        // the two boxes exists and the other option is false.
        if (config.largura == 132)
            cbComissao = caixa(QStringLiteral("cbComissao"), QStringLiteral("Comissao"), false);
        else
            CheckBox2 = caixa(QStringLiteral("CheckBox2"), QStringLiteral("Imp. data alteração"), false);
    }
    std::tie(btnOK, btnCancelar) = botoesOkCancelar(this, g, linha, 4);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Runs after all the boxes are in place. It skips the push buttons and also reaches the line
    // edit inside the spin box, which is the part that receives the keys typed there.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QSpinBox*>(w) || qobject_cast<QRadioButton*>(w)
            || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
}

// The object that preparaJanelaLista() returned at the first showing belongs to this window and
// goes with it.
TfoListaPreco::~TfoListaPreco() { delete letras_; }

// Starts from the defaults of OpcoesLista, so where an assignment below is skipped for lack of a
// box, the default stands.
OpcoesLista TfoListaPreco::opcoes() const
{
    OpcoesLista o;
    o.copias = SpinEdit1->value();
    // "001" gives 1; an emptied box gives 0.
    o.paginaInicial = mePaginaInicial->text().trimmed().toInt();
    // Ends at the first missing level box; with SemNiveis that is level 1, and the default levels
    // stay.
    for (int n = 1; n <= 5 && meNivIni[size_t(n)]; ++n) {
        o.nivelInicial[size_t(n)] = meNivIni[size_t(n)]->text();
        o.nivelFinal[size_t(n)] = meNivFim[size_t(n)]->text();
    }
    if (Edit1) {
        o.nomeInicial = Edit1->text();
        o.nomeFinal = Edit2->text();
    }
    // Overrides the hidden spin box, so these lists go out in exactly one copy.
    if (config_.caixas & ConfigListaPreco::SemCopias)
        o.copias = 1;
    if (meInicial) {
        o.faixaInicial = meInicial->text();
        o.faixaFinal = meFinal->text();
    }
    // 0 also stands for a window without the combo. The -1 of an unchosen order does not get here
    // from btnOKClick(), which stops before.
    o.ordemEscolhida = ComboBox1 ? ComboBox1->currentIndex() : 0;
    for (int k = 1; k <= 10; ++k)
        if (DBLCBoxVenc[size_t(k)])
            o.prazos[size_t(k)] = DBLCBoxVenc[size_t(k)]->currentData().toInt();
    for (int n = 1; n <= 6; ++n)
        if (cbLista[size_t(n)])
            o.listas[size_t(n)] = cbLista[size_t(n)]->isChecked();
    if (DBLookupComboBox1) {
        o.nivel5 = DBLookupComboBox1->currentData().toString();
        o.descricaoNivel5 = DBLookupComboBox1->currentText();
    }
    o.somenteComPreco = cbSomenteComPreco && cbSomenteComPreco->isChecked();
    o.comSaldo = cbSaldo && cbSaldo->isChecked();
    // The reverse of its neighbours: a missing box counts as true here and as false for them.
    o.listarCt = !cbListarCt || cbListarCt->isChecked();
    o.imprimeLista4 = cbLista4 && cbLista4->isChecked();
    o.inativos = cbInativos->isChecked();
    o.niveisPrimeiraPagina = CheckBox1->isChecked();
    o.classFiscal = cbClassi && cbClassi->isChecked();
    o.comissao = cbComissao && cbComissao->isChecked();
    o.dataAlteracao = CheckBox2 && CheckBox2->isChecked();
    // The comparison covers the whole condition: list 2 needs the button to exist and be checked,
    // and everything else gives 1.
    o.lista = rbLista2 && rbLista2->isChecked() ? 2 : 1;
    o.identificacao = Edit3 ? Edit3->text() : QString();
    return o;
}

void TfoListaPreco::btnOKClick()
{
    if (ComboBox1 && ComboBox1->currentIndex() < 0) {
        dialogos().mostra(QStringLiteral("Ordem indefinida"));
        ComboBox1->setFocus();
        return;
    }
    // List 4 excludes lists 2 and 3. They are unchecked before opcoes() reads the boxes, so the
    // screen and the printed options agree.
    if (cbLista4 && cbLista4->isChecked()) {
        cbLista[2]->setChecked(false);
        cbLista[3]->setChecked(false);
    }
    const bool impresso = ImprimeListaPreco(motorImpressao(), bancoEmpresa(), config_, opcoes());
    // The window closes only after a successful print, and then only if the configuration does not
    // keep it open, in general or for the current FatModNf.
    if (impresso && !config_.sempreAberta && !config_.ficaAberta.contains(contexto().FatModNf))
        close();
}

void TfoListaPreco::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window can be shown more than once. Without this guard each later showing would append the
    // lookup entries again and repeat the password request.
    if (pintou_)
        return;
    pintou_ = true;
    letras_ = preparaJanelaLista(*this);
    carregaEscolhas();
    // A password number of 0 means that none is asked. Otherwise the check waits for the event
    // loop, and with `this` as context the timer does not fire if the window is destroyed first.
    if (config_.senha == 0)
        return;
    // The first paint comes once the window is on screen; a refusal closes it.
    QTimer::singleShot(0, this, [this] {
        if (!senha(config_.senha))
            close();
    });
}

// enterAvanca() sees the event first; when it returns true the event is consumed and goes no
// further.
bool TfoListaPreco::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QWidget::eventFilter(objeto, evento);
}

// Replaces both ends of the range with the defaults of the chosen order, including anything the
// user had typed. The combo was filled in the order of config_.ordens, so its index is valid
// there.
void TfoListaPreco::ordemMudou()
{
    if (!ComboBox1 || ComboBox1->currentIndex() < 0 || !config_.faixaPadrao)
        return;
    const auto [ini, fim] = config_.faixaPadrao(config_.ordens.at(size_t(ComboBox1->currentIndex())).second);
    meInicial->setText(ini);
    meFinal->setText(fim);
}

void TfoListaPreco::carregaEscolhas()
{
    // The ten term boxes are created together, so the first one answers for all of them.
    if (!DBLCBoxVenc[1] && !DBLookupComboBox1)
        return;
    Banco& b = bancoEmpresa();
    const int filial = contexto().FilialAtual;
    // The blank entry goes in before the query, so it stays first and is the initial choice.
    for (int k = 1; k <= 10 && DBLCBoxVenc[1]; ++k)
        DBLCBoxVenc[size_t(k)]->addItem(QString(), 0);
    if (DBLCBoxVenc[1]) {
        b.garanteTabela(QStringLiteral("Vencto"));
        // One query serves the ten boxes: each row is added to all of them. Three rows leave every
        // box with four entries, counting the blank one.
        ConsultaLinhas(b, QStringLiteral("SELECT Vct_Codigo FROM Vencto WHERE Filial = ? ORDER BY Vct_Codigo"), {filial},
                       [&](const LinhaConsulta& r) {
                           for (int k = 1; k <= 10; ++k)
                               DBLCBoxVenc[size_t(k)]->addItem(QString::number(r.inteiro(0)), int(r.inteiro(0)));
                       });
    }
    if (DBLookupComboBox1) {
        DBLookupComboBox1->addItem(QString(), QString());
        // The level tables are registered before ESTNIV5 is requested by name.
        registraTabelasNiveis();
        b.garanteTabela(QStringLiteral("ESTNIV5"));
        // The description is shown and the level code is the item's data; opcoes() takes both.
        ConsultaLinhas(b, QStringLiteral("SELECT Nivel5, DESCRIC5 FROM ESTNIV5 WHERE Filial = ? ORDER BY DESCRIC5"), {filial},
                       [&](const LinhaConsulta& r) { DBLookupComboBox1->addItem(r.texto(1), r.texto(0)); });
    }
}

void registraFormulariosListasPreco()
{
    // The lambda keeps only the pointer `c`, and the window is built from it at a later opening.
    // Each model function must therefore return a reference to an object that outlives the
    // registration.
    for (const ConfigListaPreco* c : {&listaPrecoModelo1(), &listaPrecoModelo8(), &listaPrecoModelo9(), &listaPrecoModelo3(),
                                      &listaPrecoModelo5(), &listaPrecoModelo6(), &listaPrecoModelo7(), &listaPrecoModelo10()})
        formularios().registra(c->tela, [c] { return new TfoListaPreco(*c); });
    registraFormulariosRelatoriosPrecos();
}

} // namespace krav
