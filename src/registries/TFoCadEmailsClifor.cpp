/*
 * A dialog with three tabs, one visible at a time: the address list, the edit form and a pick
 * list. List and form share one ListaDetalheLogica through the panel, whose state signal moves the
 * user between them; the pick list is drawn from SelecaoEmails. mostraCliente opens registry mode
 * and SetListaEmails selection mode, and both remember branch and client so that the return button
 * can load the selection again. Confirming a selection puts its result in the global context.
 * ligaEmailsAoCadastro opens the dialog from a client registry form.
 */
#include "registries/TFoCadEmailsClifor.h"

#include "services/permissoes.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "ui/painel_lista_detalhe.h"
#include "ui/cadastro_base.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

namespace {
// Tab indexes, which must follow the order of the addTab calls in the constructor.
enum { PagConsulta, PagCadastro, PagSelecao };
}

TFoCadEmailsClifor::TFoCadEmailsClifor(QWidget* parent) : QDialog(parent), logica_(configEmailsClifor())
{
    setObjectName(ClasseEmailsClifor);
    setWindowTitle(QStringLiteral("Cadastro de Emails de Clientes e Fornecedores :"));
    auto* raiz = new QVBoxLayout(this);
    Paginas = new QTabWidget(this);
    raiz->addWidget(Paginas);

    // "Consulta": the grid and the maintenance buttons.
    auto* consulta = new QWidget;
    auto* lc = new QVBoxLayout(consulta);
    Painel = new PainelListaDetalhe(logica_, {{"Ordem", "Ordem"}, {"Nome", "Nome"}, {"Email", "Email"}},
                                    {"Filial", "Cliente", "Ordem", "Tipo", "Nome", "Email", "Dt_manutencao"}, consulta);
    lc->addWidget(Painel);
    auto* barra = new QHBoxLayout;
    BtnListaSelecao = new QPushButton(QStringLiteral("Retornar para seleção de emails"), consulta);
    // Stays hidden in plain registry mode; MostraRetornoSelecao reveals it when there is a
    // selection to go back to.
    BtnListaSelecao->hide();
    BotaoFechar = new QPushButton(QStringLiteral("Fechar"), consulta);
    barra->addWidget(BtnListaSelecao);
    barra->addWidget(BotaoFechar);
    lc->addLayout(barra);
    Paginas->addTab(consulta, QStringLiteral("Consulta"));

    // "Cadastro": the panel's edits, the kind and "Gravar"/"Cancelar".
    auto* cadastro = new QWidget;
    auto* lcad = new QVBoxLayout(cadastro);
    CbxTipo = new QComboBox(cadastro);
    // The position in this list is what Tipo stores: CLIENTE is 0, CONTADOR 1, up to OUTROS 4.
    // Reordering the entries would change the meaning of rows already saved.
    for (const char* t : {"CLIENTE", "CONTADOR", "VENDEDOR", "COMPRADOR", "OUTROS"})
        CbxTipo->addItem(QString::fromLatin1(t));
    auto* ft = new QFormLayout;
    ft->addRow(QStringLiteral("Tipo"), CbxTipo);
    lcad->addLayout(ft);
    // The panel creates these edits and buttons, but they are placed on this tab; the panel on the
    // first tab goes on driving them.
    lcad->addWidget(Painel->Edicao);
    auto* bg = new QHBoxLayout;
    bg->addWidget(Painel->BotaoGravar);
    bg->addWidget(Painel->BotaoCancelar);
    lcad->addLayout(bg);
    Paginas->addTab(cadastro, QStringLiteral("Cadastro"));

    // "Seleção Multipla".
    auto* sel = new QWidget;
    auto* ls = new QVBoxLayout(sel);
    ListaEscolhe = new QTableWidget(0, 5, sel);
    ListaEscolhe->setHorizontalHeaderLabels({"Enviar", "Codigo", "Nome", "Email", "Tipo"});
    // Rows are ticked by double click, so typing into the cells is switched off.
    ListaEscolhe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListaEscolhe->horizontalHeader()->setStretchLastSection(true);
    ls->addWidget(ListaEscolhe);
    auto* bs = new QHBoxLayout;
    BtnSelecionar = new QPushButton(QStringLiteral("Selecioner e enviar..."), sel);
    BtnSelecionar->setToolTip(QStringLiteral("Seleciona os emails marcados em azul para envio de email"));
    BtnSairSemEnviar = new QPushButton(QStringLiteral("Sair sem enviar"), sel);
    BtnCadNovosEmails = new QPushButton(QStringLiteral("Cadastra novos emails..."), sel);
    BtnCadNovosEmails->setToolTip(QStringLiteral("Ver tela com opções de cadastro dos emails do cliente"));
    for (QPushButton* b : {BtnSelecionar, BtnSairSemEnviar, BtnCadNovosEmails})
        bs->addWidget(b);
    ls->addLayout(bs);
    Paginas->addTab(sel, QStringLiteral("Seleção Multipla"));

    connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnSairSemEnviar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnSelecionar, &QPushButton::clicked, this, &TFoCadEmailsClifor::BtnSelecionarClick);
    connect(BtnCadNovosEmails, &QPushButton::clicked, this, [this] { mostraPagina(PagConsulta); });
    connect(BtnListaSelecao, &QPushButton::clicked, this, [this] { SetListaEmails(filial_, cliente_); });
    connect(ListaEscolhe, &QTableWidget::cellDoubleClicked, this, [this](int l, int) { alternaLinha(l); });
    connect(Painel, &PainelListaDetalhe::estadoMudou, this, [this] {
        // Entering edit moves to the form and leaving it returns to the list. The test on the
        // current tab keeps other state changes from pulling the user out of the selection tab.
        if (logica_.editando()) {
            // A new row starts with no kind chosen. For an existing row the stored text is the
            // index, so "2" shows VENDEDOR.
            CbxTipo->setCurrentIndex(logica_.modo() == QLatin1String("I")
                                         ? -1
                                         : logica_.tabela()[QStringLiteral("Tipo")].AsString().toInt());
            mostraPagina(PagCadastro);
            CbxTipo->setFocus();
        } else if (Paginas->currentIndex() == PagCadastro) {
            mostraPagina(PagConsulta);
        }
    });
    // The kind combo is not one of the panel's own edits, so its index is copied into the row just
    // before the panel saves. No choice becomes an empty text, not "-1".
    Painel->antesDeGravar = [this] {
        logica_.tabela()[QStringLiteral("Tipo")].SetAsString(CbxTipo->currentIndex() < 0 ? QString()
                                                                                          : QString::number(CbxTipo->currentIndex()));
    };
    mostraPagina(PagConsulta);
}

TFoCadEmailsClifor::~TFoCadEmailsClifor() = default;

// With the other tabs hidden, the user changes mode through the buttons and the edit state, not by
// clicking a tab.
void TFoCadEmailsClifor::mostraPagina(int i)
{
    for (int p = 0; p < Paginas->count(); ++p)
        Paginas->setTabVisible(p, p == i);
    // Comes last because hiding the current tab makes the widget pick another one by itself.
    Paginas->setCurrentIndex(i);
}

void TFoCadEmailsClifor::mostraCliente(int filial, int cliente)
{
    filial_ = filial;
    cliente_ = cliente;
    logica_.defineMestre({filial, cliente});
    mostraPagina(PagConsulta);
}

void TFoCadEmailsClifor::MostraRetornoSelecao()
{
    BtnListaSelecao->show();
}

// Also acts as the refresh behind the return button, which calls it with the remembered branch and
// client so that the list is built again after registry work.
void TFoCadEmailsClifor::SetListaEmails(int filial, int cliente)
{
    filial_ = filial;
    cliente_ = cliente;
    logica_.defineMestre({filial, cliente});
    selecao_.monta(logica_.tabela().banco(), filial, cliente);
    mostraSelecao();
    // Enabled on entry whatever is ticked; from the first double click on, alternaLinha ties it to
    // the number of ticked rows.
    BtnSelecionar->setEnabled(true);
    mostraPagina(PagSelecao);
}

// Redraws the whole table from selecao_, as the cells hold only text. Table row i is entry i of
// linhas(), which lets a double-clicked row number go straight to alterna.
void TFoCadEmailsClifor::mostraSelecao()
{
    const auto& linhas = selecao_.linhas();
    ListaEscolhe->setRowCount(int(linhas.size()));
    for (int i = 0; i < int(linhas.size()); ++i) {
        const auto& l = linhas[size_t(i)];
        const QStringList valores{l.selecionar ? QStringLiteral("X") : QString(), QString::number(l.codigo), l.nome,
                                  l.email, l.tipo};
        for (int c = 0; c < valores.size(); ++c)
            ListaEscolhe->setItem(i, c, new QTableWidgetItem(valores[c]));
    }
}

void TFoCadEmailsClifor::alternaLinha(int linha)
{
    selecao_.alterna(linha);
    mostraSelecao();
    BtnSelecionar->setEnabled(selecao_.marcados() > 0);
}

void TFoCadEmailsClifor::BtnSelecionarClick()
{
    // Stored before accept() ends the modal run, so the caller finds it on return. Leaving by the
    // other buttons does not touch EmailsSelecionados.
    contexto().EmailsSelecionados = selecao_.resultado();
    accept();
}

void registraFormulariosListasClifor()
{
    formularios().registra(ClasseEmailsClifor, [] { return new TFoCadEmailsClifor; });
}

void ligaEmailsAoCadastro(FormCadastro& f)
{
    // A form without this edit, or without a line for it, is left as it is and gets no button.
    auto* edit = qobject_cast<QLineEdit*>(f.controle(QStringLiteral("EdEmail")));
    if (!edit || !f.linhaDoControle(QStringLiteral("EdEmail")))
        return;
    auto* mais = new QPushButton(QStringLiteral("+"), &f);
    mais->setObjectName(QStringLiteral("BotaoMaisEmails"));
    f.acrescentaNaLinha(QStringLiteral("EdEmail"), mais);
    QObject::connect(mais, &QPushButton::clicked, &f, [&f, edit] {
        CadastroLogica& l = f.logica();
        if (!l.Tabela.Active() || l.Tabela.IsEmpty())
            return;
        // The menu's "Cadastro de Emails " comes through here too.
        if (!TemPermissaoAtual(QStringLiteral("AcessoCadEmailsClifor"), true))
            return;
        const int filial = int(l.Tabela[QStringLiteral("Filial")].AsInteger());
        const int cliente = int(l.Tabela[QStringLiteral("Cod_Clifor")].AsInteger());
        EmailNaTela naTela;
        // Outside edit the handler stays empty, so an address saved in the dialog has no registry
        // edit to fill.
        if (l.editando())
            naTela = [edit, filial, cliente](int fi, int c, const QString& email) {
                // Answers false, changing nothing, for another client or when the edit already
                // holds text; an address the user typed is thus never overwritten.
                if (fi != filial || c != cliente || !edit->text().trimmed().isEmpty())
                    return false;
                edit->setText(email);
                // setText resets the modified flag, so it is set again to make the address count
                // as typed input.
                edit->setModified(true);
                return true;
            };
        // The handler is global and captures this form's edit, so the previous one is kept and put
        // back once the dialog has closed.
        const EmailNaTela antes = defineEmailNaTela(std::move(naTela));
        TFoCadEmailsClifor janela(&f);
        janela.mostraCliente(filial, cliente);
        dialogos().executa(janela);
        defineEmailNaTela(antes);
    });
}

} // namespace krav
