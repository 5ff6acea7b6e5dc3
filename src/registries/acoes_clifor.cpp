/*
 * Carries out the actions offered on the client and supplier screen: deleting a client with a
 * reason, moving a record between clients and suppliers, showing its change log, and the grid's
 * context menu. The actions work on the current row of ClienteLogica's table and begin with the
 * same test that a row is there and nobody is editing it. Rights are asked before any change, and
 * a refused or failed step returns false with the row released. The menu is a table of items that
 * ligaMenuCliFor turns into Qt actions.
 */
#include "registries/acoes_clifor.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "registries/TFoCadastroCliFor.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/registro.h"
#include "ui/cadastro_base.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

namespace krav {

namespace {

// IsEmpty() is reached only for an open table, as the tests run left to right.
bool temLinha(ClienteLogica& l) { return l.acessoLiberado() && !l.editando() && l.Tabela.Active() && !l.Tabela.IsEmpty(); }

// Clears the mode when the scope ends, whichever return is taken. It holds a reference, so the
// string must outlive it.
struct ModoAte {
    QString& modo;
    ~ModoAte() { modo.clear(); }
};

} // namespace

// Deletes the current client after right, lock, confirmation and reason, in that order. True means
// the rows are gone and the log was written; each earlier way out returns false.
bool ExcluiCliente(ClienteLogica& l)
{
    Table& t = l.Tabela;
    if (!temLinha(l))
        return false;
    if (!TemPermissaoAtual(QStringLiteral("ExcluirCliente"), true))
        return false;
    l.Modo = QStringLiteral("E");
    // Declared before solta and therefore destroyed after it: the edit is cancelled while the mode
    // is still "E", and only then is the mode cleared.
    ModoAte fim{l.Modo};
    // Held before the question: a client another station is editing is
    // met here, with its question and retry.
    if (!TravaRegistro(t))
        return false;
    // Covers all the ways out below, such as a "no" or a short reason, which would otherwise keep
    // the row locked for other stations. A row no longer in edit is left alone.
    auto solta = qScopeGuard([&t] {
        if (t.State() == dsEdit)
            t.Cancel();
    });
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do registro?\r\r"
                                           "Na tela a seguir, informe o motivo da exclusão com no mínimo 10 caracteres..."))
        != Botao::Sim)
        return false;
    const std::optional<QString> motivo =
        dialogos().entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"), QString(), false);
    // Cancelling the input and typing too little end in the same message. The length is counted on
    // the text as typed: "duplicado" has 9 characters and is refused, "duplicados" has 10 and
    // passes.
    if (!motivo || motivo->size() < 10) {
        dialogos().erro(QStringLiteral("ATENÇÃO : Cliente\\Fornecedor não excluido, você precisa informar o motivo da "
                                       "exclusão... tente novamente!"));
        return false;
    }
    // Key and log text are read now, because after the delete the cursor no longer stands on this
    // client.
    const QVariant filial = t[QStringLiteral("Filial")].Value();
    const qint64 codigo = t[QStringLiteral("Cod_Clifor")].AsInteger();
    const QString texto = QStringLiteral("Exclusão de Cliente |") + QString::number(codigo) + QStringLiteral(" | ")
        + t[QStringLiteral("NOME")].AsString() + QStringLiteral(" |Cgc ") + t[QStringLiteral("CGC")].AsString()
        + QStringLiteral("|Motivo:") + *motivo;
    // Both rows go together or neither: a row another station holds stops
    // the delete before anything is gone, and only a done delete is logged.
    const bool apagou = executaComAviso([&] {
        Banco& b = t.banco();
        Transacao tr(b);
        Table complemento(QStringLiteral("CLIFOR2"), &b);
        complemento.Open();
        // A client without a complement row is normal; then only the main row is deleted.
        if (complemento.FindKey({filial, codigo}))
            complemento.Delete();
        t.Delete();
        // Confirming comes last, so an error in either delete leaves the block before it.
        tr.confirma();
    });
    if (!apagou) {
        executaComAviso([&] { t.Refresh(); });
        return false;
    }
    // The data module's own cursor did not take part in the delete and is reread if open. An error
    // here is reported but does not undo the delete or change the result.
    executaComAviso([&] {
        if (l.dm.TCliFor2.Active())
            l.dm.TCliFor2.Refresh();
    });
    const Contexto& c = contexto();
    GravaLogSistema(c.FilialAtual, QStringLiteral("FoCadastroCliFor"), QStringLiteral("X"), c.UsuarioAtual, QString(), texto);
    return true;
}

// Moves the record between clients ("0") and suppliers ("1"). The row is locked only after the
// questions are answered, so a cancelled dialog has nothing to release. Returns true only when the
// save went through.
bool TrocaSistemaCliente(ClienteLogica& l)
{
    Table& t = l.Tabela;
    if (!temLinha(l))
        return false;
    if (!TemPermissaoAtual(QStringLiteral("AcessoAlterarSistemaClifor"), true))
        return false;
    if (dialogos().confirma(QStringLiteral("Tem certeza que desja alterar o sistema deste registro?\r\r"
                                           "Informe : \r0 para CLIENTES\r1 para FORNECEDORES"))
        != Botao::Sim)
        return false;
    // The present value is offered as the default, so the user sees which side the record is on.
    const std::optional<QString> sistema = dialogos().entrada(QStringLiteral("Informe o sistema :"), QStringLiteral("Sistema :"),
                                                              t[QStringLiteral("Sistema")].AsString(), false);
    if (!sistema)
        return false;
    // The comparison is exact: "2", an empty text or "1" with a space beside it is refused before
    // the row is touched.
    if (*sistema != QLatin1String("0") && *sistema != QLatin1String("1")) {
        dialogos().erro(QStringLiteral("Sistema incorreto"));
        return false;
    }
    if (!TravaRegistro(t))
        return false;
    // Cleared after the lock and before the save, so the save runs with the flag off.
    l.dm.LogAlteracaoClienteArmado = false;
    // Set inside the block because a save can fail in two ways, by an error or by returning false;
    // both leave it false.
    bool gravou = false;
    executaComAviso([&] {
        t[QStringLiteral("Sistema")].SetAsString(*sistema);
        gravou = GravaRegistro(t);
    });
    // A refused save must not leave the row edited and locked.
    if (!gravou && (t.State() == dsEdit || t.State() == dsInsert))
        executaComAviso([&] { t.Cancel(); });
    return gravou;
}

// Builds the log window for the current row, which must exist: title, filter values and SQL all
// come from it. Nothing is run here, so the query can be inspected without opening a window.
ConfigJanelaConsulta configLogAlteracaoCliente(ClienteLogica& l)
{
    Table& t = l.Tabela;
    Banco& b = t.banco();
    ConfigJanelaConsulta c;
    c.titulo = QStringLiteral("Cliente : ") + t[QStringLiteral("Cod_Clifor")].AsString() + QStringLiteral(" - ")
        + t[QStringLiteral("NOME")].AsString();
    c.cabecalho = QStringLiteral("Log de Alteração de Clientes e Fornecedores :");
    c.colunas = {{QStringLiteral("Data Altera"), QStringLiteral("Dt_Altera"), 80},
                 {QStringLiteral("Nome Anterior"), QStringLiteral("Nome"), 240},
                 {QStringLiteral("Cod Pais"), QStringLiteral("Cod_Pais"), 70},
                 {QStringLiteral("Cnpj"), QStringLiteral("Cnpj"), 100},
                 {QStringLiteral("Insc Est"), QStringLiteral("Ie"), 100},
                 {QStringLiteral("Cod Municipio"), QStringLiteral("CodMunic"), 100},
                 {QStringLiteral("Suframa"), QStringLiteral("Suframa"), 100},
                 {QStringLiteral("Endereco"), QStringLiteral("Endereco"), 150},
                 {QStringLiteral("Numero"), QStringLiteral("Numero"), 50},
                 {QStringLiteral("Complemento"), QStringLiteral("Complemento"), 150},
                 {QStringLiteral("Bairro"), QStringLiteral("Bairro"), 150}};
    // The select list is derived from the grid's columns, so a column added above is fetched too.
    // Names pass through nomeSql to take the form the database uses.
    QStringList colunas;
    for (const ColunaConsulta& k : c.colunas)
        colunas << b.nomeSql(k.campo);
    c.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :Filial AND %4 = :Cliente ORDER BY %5")
                .arg(colunas.join(QStringLiteral(", ")), b.nomeSql(QStringLiteral("Sped_AlteraClifor")),
                     b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Cod_Clifor")),
                     b.nomeSql(QStringLiteral("Dt_Altera")));
    // The names must equal the :Filial and :Cliente markers in the SQL. Both are needed, since the
    // log is kept per branch and client.
    c.valores = {{QStringLiteral("Filial"), t[QStringLiteral("Filial")].Value()},
                 {QStringLiteral("Cliente"), t[QStringLiteral("Cod_Clifor")].Value()}};
    return c;
}

// The log table is ensured before the window queries it; if that fails, the user gets the notice
// and no window opens.
void ConsultaLogAlteracaoCliente(ClienteLogica& l, QWidget* pai)
{
    if (!temLinha(l) || !TemPermissaoAtual(QStringLiteral("AcessoConsultaLogAlteraClifor"), true))
        return;
    Banco& b = l.Tabela.banco();
    if (!executaComAviso([&] { b.garanteTabela(QStringLiteral("Sped_AlteraClifor")); }))
        return;
    MostraJanelaConsulta(configLogAlteracaoCliente(l), b, pai);
}

// Lists the menu in display order. An item holds its caption, submenu, required right, form it
// depends on, whether a separator comes before it, and its action. An empty right means the menu
// itself asks for none, and an empty form leaves the item enabled.
std::vector<ItemMenuCliFor> itensMenuCliFor()
{
    // Reads the code when an item is clicked, not when the menu is built, so it follows the grid's
    // cursor.
    const auto codigo = [](TFoCadastroCliFor& t) { return t.cliente().Tabela[QStringLiteral("Cod_Clifor")].AsInteger(); };
    // The screens of the reports and queries take the client's code; the
    // client information query reads it as a property.
    const auto abre = [codigo](const char* classe, bool modal, bool doCliente) {
        // The class name is captured as a bare pointer, so abre must be given string literals,
        // which live as long as the program.
        return [=](TFoCadastroCliFor& t) {
            contexto().SistemaDuplicata = QStringLiteral("0");
            abreCadastro(QString::fromLatin1(classe), &t, [&](QObject& o) {
                if (doCliente)
                    o.setProperty("Cod_Clifor", codigo(t));
            }, modal);
        };
    };
    std::vector<ItemMenuCliFor> itens;
    // Presses the screen's own button, so both ways in behave alike. The trailing space in the
    // caption also becomes part of the action's object name.
    itens.push_back({QStringLiteral("Cadastro de Emails "), {}, {}, {}, false, [](TFoCadastroCliFor& t) {
                         if (auto* mais = t.findChild<QPushButton*>(QStringLiteral("BotaoMaisEmails")))
                             mais->click();
                     }});
    itens.push_back({QStringLiteral("Cadastro de Medidas p/ Confecção"), {}, {}, QStringLiteral("TFoCadastroCliFor_MedidasConfec"),
                     false, [](TFoCadastroCliFor& t) {
                         abreCadastro(QStringLiteral("TFoCadastroCliFor_MedidasConfec"), &t, {}, true);
                     }});
    itens.push_back({QStringLiteral("Consulta Dados Cadastrais"), {}, QStringLiteral("AcessoDadosCadCli"),
                     QStringLiteral("TfoInfCadastrais"), true, abre("TfoInfCadastrais", false, true)});
    itens.push_back({QStringLiteral("Consulta Log Alteração Cliente/Fornecedor"), {}, {}, {}, false,
                     [](TFoCadastroCliFor& t) { ConsultaLogAlteracaoCliente(t.cliente(), &t); }});
    itens.push_back({QStringLiteral("Consulta Movimentação de Cliente"), {}, QStringLiteral("AcessoConsMovProduto"),
                     QStringLiteral("TfoConsultaMovProduto"), false, [codigo](TFoCadastroCliFor& t) {
                         // The product is emptied and the client filled in before the query opens,
                         // so it starts out on this client alone. An edit that is not found is
                         // skipped.
                         abreCadastro(QStringLiteral("TfoConsultaMovProduto"), &t, [&](QObject& o) {
                             if (auto* e = o.findChild<QLineEdit*>(QStringLiteral("eProduto")))
                                 e->clear();
                             if (auto* e = o.findChild<QLineEdit*>(QStringLiteral("eCliente")))
                                 e->setText(QString::number(codigo(t)));
                         }, true);
                     }});
    // No right is given because TrocaSistemaCliente asks for its own; naming it here would ask
    // twice. The screen's state is redrawn whether or not the change was made.
    itens.push_back({QStringLiteral("Trocar Sistema do Cliente\\Fornecedor"), {}, {}, {}, true, [](TFoCadastroCliFor& t) {
                         TrocaSistemaCliente(t.cliente());
                         t.mostraEstado();
                     }});
    itens.push_back({QStringLiteral("Cadastro - Completo"), QStringLiteral("Relatórios"),
                     QStringLiteral("AcessoRelCadCompletoClientes"), QStringLiteral("TFoRelCadCliFor"), true,
                     abre("TFoRelCadCliFor", false, false)});
    itens.push_back({QStringLiteral("Por Cidade"), QStringLiteral("Relatórios"), QStringLiteral("AcessoRelCadClientesPorCidade"),
                     QStringLiteral("TfoRelClientesPorCidade"), false, abre("TfoRelClientesPorCidade", false, false)});
    return itens;
}

// Turns the item list into actions on the grid. Meant to run once per screen, as each call inserts
// a full set, and after the forms are registered, since the enabled state is worked out only here.
void ligaMenuCliFor(TFoCadastroCliFor& tela)
{
    GradeDados* grade = tela.Grade;
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The frame's own items (the column reset) stay last, after a separator.
    QAction* antes = grade->actions().value(0);
    // With no action of the grid's own, antes is null and insertAction simply appends.
    auto insere = [&](QAction* a) { grade->insertAction(antes, a); };
    QHash<QString, QMenu*> submenus;
    for (const ItemMenuCliFor& item : itensMenuCliFor()) {
        if (item.separadorAntes) {
            auto* s = new QAction(grade);
            s->setSeparator(true);
            // A separator goes inside the submenu only if that submenu already exists. "Cadastro -
            // Completo" is the first of "Relatórios", so its separator lands in the main menu,
            // above the submenu.
            if (!item.submenu.isEmpty() && submenus.contains(item.submenu))
                submenus[item.submenu]->addAction(s);
            else
                insere(s);
        }
        auto* a = new QAction(item.rotulo, grade);
        a->setObjectName(item.rotulo);
        a->setEnabled(item.formulario.isEmpty() || formularios().registrado(item.formulario));
        // The item is copied into the lambda because the list is a temporary that ends with the
        // loop. With the screen as context object, the connection goes away with it.
        QObject::connect(a, &QAction::triggered, &tela, [&tela, item] {
            // Tested at click time, as the row and the editing state may have changed since the
            // menu was built.
            if (!tela.cliente().Tabela.Active() || tela.cliente().Tabela.IsEmpty() || tela.logica().editando())
                return;
            if (!item.direito.isEmpty() && !TemPermissaoAtual(item.direito, true))
                return;
            item.acao(tela);
        });
        if (item.submenu.isEmpty()) {
            insere(a);
            continue;
        }
        // A reference to the hash entry, so the menu created below is stored for the next item of
        // the same submenu. The submenu takes its place in the main menu where its first item
        // stands.
        QMenu*& menu = submenus[item.submenu];
        if (!menu) {
            menu = new QMenu(item.submenu, grade);
            insere(menu->menuAction());
        }
        menu->addAction(a);
    }
    // The closing separator is added only when the grid has items of its own to set apart.
    if (antes) {
        auto* s = new QAction(grade);
        s->setSeparator(true);
        insere(s);
    }
}

} // namespace krav
