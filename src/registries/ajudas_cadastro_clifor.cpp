/*
 * Adds look-up controls to an already built client form and supplies the queries behind them. The
 * free functions work out codes and lists from values they are given; ligaAjudasAoCadastro finds
 * the edits by control name, puts buttons and combos beside them and keeps the pointers in its
 * closures. A pick flows from the helper through alvoEdit into the edit. The municipality helpers
 * look for the controls that acrescentaMunicipiosCadastro puts in the configuration, so that call
 * belongs before the form is built. A control missing from the form just drops its helper.
 */
#include "registries/ajudas_cadastro_clifor.h"

#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "registries/TfoConsultaCnpj.h"
#include "registries/ajudas_endereco.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/instalacoes_cadastros.h"
#include "registries/tabelas_fiscais.h"
#include "core/contexto.h"
#include "ui/TFoSelecaoMultipla.h"
#include "services/auxiliares.h"
#include "ui/cadastro_base.h"
#include "ui/campo_dados.h"
#include "ui/consulta_sintegra.h"

#include <QClipboard>
#include <QComboBox>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <memory>

namespace krav {

// The position in c.campos is what puts the new field behind its postal code edit, so the list
// must already hold the address fields when this runs. With EdCepEnd at index 12, the first code
// goes in at 13.
void acrescentaMunicipiosCadastro(ConfigCadastro& c)
{
    const struct {
        const char* campo;
        const char* controle;
        const char* grupo;
        const char* depoisDe; // the address's last field: Tab and Enter come here next
    } codigos[] = {{"CodMunicipio", "DbeCodunicipioEndClifor", "Endereco Normal  ", "EdCepEnd"},
                   {"CodMuniEnt", "DbeCodMuniEnt", "Endereco de Entrega  ", "EdCepEnt"}};
    for (const auto& m : codigos) {
        CampoCadastro k;
        k.campo = QString::fromLatin1(m.campo);
        k.controle = QString::fromLatin1(m.controle);
        k.rotulo = QStringLiteral("Cód. Município");
        k.pagina = QStringLiteral("Endereço");
        k.grupo = QString::fromLatin1(m.grupo);
        k.tamanho = 7;
        // Searched again for each code, since the insert of the first one shifts the later fields
        // and may invalidate iterators.
        const auto depois = std::find_if(c.campos.begin(), c.campos.end(), [&](const CampoCadastro& x) {
            return x.controle == QLatin1String(m.depoisDe);
        });
        // end() cannot be advanced, so a configuration without the postal code edit gets the field
        // at the end of the list.
        c.campos.insert(depois == c.campos.end() ? depois : depois + 1, k);
    }
}

QString municipioDoEndereco(bool editando, const QString& cidade, const QString& uf, const QString& codigoAtual,
                            QString* nome)
{
    // In edit mode codigoAtual is ignored: the typed city and state decide, even when the row
    // already has a code.
    const QString codigo = editando ? CodigoMunicipioIbge(cidade, uf) : codigoAtual;
    if (nome) {
        // Cleared before the look-up, so an empty code, an unknown one or a company without MUNIC
        // shows no name instead of the last one found.
        nome->clear();
        Banco& b = bancoEmpresa();
        if (!codigo.isEmpty() && b.existeTabela(QStringLiteral("MUNIC")))
            *nome = b.escalar(QStringLiteral("SELECT NoMunicipio FROM MUNIC WHERE CoMunicipio = ?"), {codigo}).toString();
    }
    return codigo;
}

// Works on the caller's cursor and leaves it open, filtered to the state and at its end; a caller
// that needs its old filter or position has to set them again.
std::vector<OpcaoEndereco> municipiosDoEstado(Table& munic, const QString& uf)
{
    std::vector<OpcaoEndereco> r;
    if (uf.trimmed().isEmpty() || !filtraMunicipiosDoEstado(munic, uf.trimmed().toUpper()))
        return r;
    if (!munic.Active())
        munic.Open();
    // Both values are trimmed here because the code is later compared, as text, with the trimmed
    // content of the edit.
    for (munic.First(); !munic.Eof(); munic.Next())
        r.push_back({munic[QStringLiteral("CoMunicipio")].AsString().trimmed(), munic[QStringLiteral("NoMunicipio")].AsString().trimmed()});
    // The cursor's own order is not relied on. The locale's comparison puts accented names where a
    // reader looks for them, and equal names keep the order they were read in.
    std::stable_sort(r.begin(), r.end(), [](const OpcaoEndereco& a, const OpcaoEndereco& b) {
        return QString::localeAwareCompare(a.nome, b.nome) < 0;
    });
    return r;
}

std::vector<OpcaoEndereco> listaPaises()
{
    registraTabelasClifor();
    Banco& b = bancoEmpresa();
    // The table is ensured before the query, which names PAISES directly.
    b.garanteTabela(QStringLiteral("PAISES"));
    std::vector<OpcaoEndereco> r;
    QSqlQuery q = b.executa(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2")
                                .arg(b.nomeSql(QStringLiteral("CODIGO")), b.nomeSql(QStringLiteral("NOME")),
                                     b.nomeSql(QStringLiteral("PAISES"))));
    while (q.next())
        r.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return r;
}

// A code that is not a number comes back trimmed but otherwise as stored. Since the text loses its
// leading zeros here, the way back in indicePaisDoCodigo has to compare numbers and not text.
QString codigoPaisDoCombo(const QString& codigo)
{
    bool ok = false;
    const int n = codigo.trimmed().toInt(&ok);
    return ok ? QString::number(n) : codigo.trimmed();
}

// Both sides are read as integers, so the text "639" finds the entry "0639". An empty or
// non-numeric text gives -1, which leaves the combo blank, and of two entries with the same number
// the first wins.
int indicePaisDoCodigo(const std::vector<OpcaoEndereco>& opcoes, const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        return -1;
    for (size_t i = 0; i < opcoes.size(); ++i) {
        bool okOpcao = false;
        // toInt gives 0 for a code it can't read, so without okOpcao the text "0" would match such
        // an entry.
        if (opcoes[i].codigo.toInt(&okOpcao) == n && okOpcao)
            return int(i);
    }
    return -1;
}

std::optional<QString> EscolheCarimbosNfe()
{
    registraTabelasFiscais();
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("Carimbo"));
    PedidoSelecaoMultipla p;
    p.selectPart = QStringLiteral(" SELECT Car_Codigo as Codigo, CAR_DESC1 as Descricao, CAR_DESC1, CAR_DESC2, CAR_DESC3, CAR_DESC4, "
                                  "CAR_DESC5, CAR_DESC6 FROM Carimbo ");
    p.colunaCodigo = QStringLiteral("Car_Codigo");
    p.colunaDescricao = QStringLiteral("CAR_DESC1");
    p.maximo = 10;
    // An empty target: the list starts without a pick whatever is stored.
    QLineEdit vazio;
    // The choice reaches the caller as the return value alone; the local edit ends with this
    // function and must not be kept by anything that outlives the call.
    return PesquisaSelecaoMultipla(nullptr, p, &vazio);
}

namespace {

/// Hands the events of one widget to a function; true from it eats the event.
class Observador : public QObject {
public:
    // The watched widget is the parent, so a plain new is enough: the filter and the closure it
    // holds are deleted with the widget. What the closure captures has to live as long as that.
    Observador(QWidget* w, std::function<bool(QEvent*)> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override { return f_(e); }

private:
    std::function<bool(QEvent*)> f_;
};

// The double click is eaten, which keeps the edit from selecting the word under the mouse; other
// events pass on to the widget.
void aoDuploClique(QWidget* w, std::function<void()> acao)
{
    new Observador(w, [acao = std::move(acao)](QEvent* e) {
        if (e->type() != QEvent::MouseButtonDblClick)
            return false;
        acao();
        return true;
    });
}

// Null both when the form has no such control and when the control is not a line edit, so callers
// test the result before they wire anything.
QLineEdit* edit(FormCadastro& f, const char* nome) { return qobject_cast<QLineEdit*>(f.controle(QString::fromLatin1(nome))); }

// Returns null when the control has no line on this form. That test comes first because the parent
// of the new button is read from the control. Texts and hints are read as UTF-8 for their accents,
// while the names are plain ASCII.
QPushButton* botao(FormCadastro& f, const char* controle, const char* texto, const char* nome, const char* dica)
{
    if (!f.linhaDoControle(QString::fromLatin1(controle)))
        return nullptr;
    auto* b = new QPushButton(QString::fromUtf8(texto), f.controle(QString::fromLatin1(controle))->parentWidget());
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolTip(QString::fromUtf8(dica));
    f.acrescentaNaLinha(QString::fromLatin1(controle), b);
    return b;
}

} // namespace

// Call it once for a form: nothing here looks for controls added earlier, so a second call would
// add a second set. The button and combo slots use the form as context object and end with it,
// which is why they may capture f by reference.
void ligaAjudasAoCadastro(FormCadastro& f)
{
    // "!" beside each municipality code; the main one shows the name found.
    const struct {
        const char* codigo;
        const char* cidade;
        const char* uf;
        const char* nome;
    } municipios[] = {{"DbeCodunicipioEndClifor", "EdCidade", "EdEstado", "SpeedButton1"},
                      {"DbeCodMuniEnt", "EdCidEnt", "EdEstEnt", "SpeedButton2"}};
    for (const auto& m : municipios) {
        QLineEdit* codigo = edit(f, m.codigo);
        QLineEdit* cidade = edit(f, m.cidade);
        QLineEdit* uf = edit(f, m.uf);
        QPushButton* b = botao(f, m.codigo, "!", m.nome, "Busca Código do Municipio");
        if (!codigo || !cidade || !uf || !b)
            continue;
        QLineEdit* nome = nullptr;
        // The names are plain char pointers, so one side is made a string_view to compare the text
        // and not the addresses. The delivery address gets no name edit and its nome stays null.
        if (m.nome == std::string_view("SpeedButton1")) {
            nome = new QLineEdit(b->parentWidget());
            nome->setObjectName(QStringLiteral("LbMunicipio"));
            nome->setReadOnly(true);
            nome->setFocusPolicy(Qt::NoFocus);
            f.linhaDoControle(QString::fromLatin1(m.codigo))->addWidget(nome);
        }
        // The edits are captured as pointers by value; the table of names is local to this
        // function and is gone by the time of a click.
        QObject::connect(b, &QPushButton::clicked, &f, [&f, codigo, cidade, uf, nome] {
            executaComAviso([&] {
                QString n;
                const QString achado = municipioDoEndereco(f.logica().editando(), cidade->text().trimmed(),
                                                           uf->text().trimmed(), codigo->text().trimmed(), &n);
                // An empty result is written too, so a city not found in the state clears the code
                // instead of leaving that of the former city. Outside an edit the row's code stays
                // and the click just shows its name.
                if (f.logica().editando())
                    alvoEdit(codigo)(achado);
                if (nome)
                    nome->setText(n);
            });
        });
    }
    if (QPushButton* w = botao(f, "DbeCodunicipioEndClifor", "W", "JvXPButton1", "Clique para pesquisar no site do IBGE"))
        QObject::connect(w, &QPushButton::clicked, &f, [] { abrePaginaIbge(); });
    if (QPushButton* p = acrescentaPesquisaMunicipio(f, QStringLiteral("DbeCodunicipioEndClifor"), QStringLiteral("CodMunicipio")))
        p->setToolTip(QStringLiteral("Pesquisa Município"));

    // Double click on the municipality code: the state's municipalities in
    // a combo in front of the edit; the pick sets the code and the combo
    // goes back behind it.
    if (QLineEdit* codigo = edit(f, "DbeCodunicipioEndClifor")) {
        auto* combo = new QComboBox(codigo->parentWidget());
        combo->setObjectName(QStringLiteral("DblCodMunicEndCliente"));
        combo->setVisible(false);
        combo->setMinimumContentsLength(24);
        // The hidden combo sits right after the edit in the same line. Since one of the two is
        // hidden while the other shows, the pick seems to happen in the edit's own place.
        f.linhaDoControle(QStringLiteral("DbeCodunicipioEndClifor"))->insertWidget(
            f.linhaDoControle(QStringLiteral("DbeCodunicipioEndClifor"))->indexOf(codigo) + 1, combo);
        aoDuploClique(codigo, [&f, codigo, combo] {
            QLineEdit* uf = edit(f, "EdEstado");
            std::vector<OpcaoEndereco> lista;
            if (!executaComAviso([&] {
                    // The cast is unchecked, so this helper requires a form whose logic really is
                    // a ClienteLogica.
                    auto& cli = static_cast<ClienteLogica&>(f.logica());
                    lista = municipiosDoEstado(cli.dm.tbMunic, uf ? uf->text() : QString());
                })
                || lista.empty())
                return;
            // Clearing and refilling change the current index several times; the blocker keeps
            // those changes from being announced as if they were choices.
            QSignalBlocker bloqueio(combo);
            combo->clear();
            for (const OpcaoEndereco& m : lista)
                combo->addItem(m.nome, m.codigo);
            // findData gives -1 when the stored code belongs to another state, and the combo then
            // opens without a selection.
            combo->setCurrentIndex(combo->findData(codigo->text().trimmed()));
            codigo->setVisible(false);
            combo->setVisible(true);
            combo->setEnabled(f.logica().editando());
            combo->setFocus();
            if (combo->isEnabled() && combo->window()->isVisible())
                combo->showPopup();
        });
        // The single way back from combo to edit, used by the pick, by Escape and by the loss of
        // focus. Hiding a focused combo can itself raise FocusOut and so run this again, which
        // does no harm because each step gives the same result twice.
        const auto volta = [codigo, combo] {
            combo->setVisible(false);
            codigo->setVisible(true);
            codigo->setFocus();
        };
        // activated comes from the user's choice and not from setCurrentIndex, and it also comes
        // when the same entry is chosen again, so the edit returns to the front in that case too.
        QObject::connect(combo, &QComboBox::activated, &f, [&f, codigo, combo, volta](int i) {
            if (f.logica().editando() && i >= 0)
                alvoEdit(codigo)(combo->itemData(i).toString());
            volta();
        });
        new Observador(combo, [combo, volta](QEvent* e) {
            // Opening the drop-down list takes the focus from the combo. Without the test on the
            // view, the combo would vanish just as its list appears.
            if (e->type() == QEvent::FocusOut && !combo->view()->isVisible())
                volta();
            else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                // Escape is eaten after the return to the edit, so it gives up the choice without
                // also reaching the window.
                volta();
                return true;
            }
            return false;
        });
        // The frame showing its controls again puts the edit back in front.
        new Observador(codigo, [codigo, combo](QEvent* e) {
            // volta hides the combo before it shows the edit, so this condition is met when
            // something else shows the edit while the combo is still in front.
            if (e->type() == QEvent::Show && combo->isVisible() && codigo->isVisibleTo(codigo->parentWidget()))
                combo->setVisible(false);
            return false;
        });
    }

    // The country: a combo beside the code edit; the pick writes the code
    // as an integer text, leaving the edit puts the combo on its country.
    if (QLineEdit* pais = edit(f, "edCodPais")) {
        auto* combo = new QComboBox(pais->parentWidget());
        combo->setObjectName(QStringLiteral("DBLookupComboBox17"));
        combo->setMinimumContentsLength(20);
        f.acrescentaNaLinha(QStringLiteral("edCodPais"), combo);
        // Shared by the closures below, which outlive this function.
        auto opcoes = std::make_shared<std::vector<OpcaoEndereco>>();
        const auto carrega = [opcoes, combo] {
            // The table is read at the first need and not when the form is built. A failed or
            // empty read leaves the list empty, so the next call tries again; items are added just
            // after such an empty state, which is why the combo needs no clearing.
            if (!opcoes->empty())
                return;
            executaComAviso([&] { *opcoes = listaPaises(); });
            QSignalBlocker bloqueio(combo);
            for (const OpcaoEndereco& p : *opcoes)
                combo->addItem(p.nome, p.codigo);
        };
        const auto acompanha = [opcoes, combo, pais, carrega] {
            carrega();
            QSignalBlocker bloqueio(combo);
            // The combo is filled in the order of opcoes and nothing else adds to it, so an index
            // in the list is also an index in the combo. Text without a known country gives -1 and
            // blanks it.
            combo->setCurrentIndex(indicePaisDoCodigo(*opcoes, pais->text()));
        };
        QObject::connect(combo, &QComboBox::activated, &f, [&f, pais, combo, acompanha](int i) {
            // Choosing the entry "0639" writes "639". Outside an edit the choice is undone by
            // putting the combo back on the country of the edit.
            if (f.logica().editando() && i >= 0)
                alvoEdit(pais)(codigoPaisDoCombo(combo->itemData(i).toString()));
            else
                acompanha();
        });
        QObject::connect(pais, &QLineEdit::editingFinished, combo, acompanha);
        QObject::connect(pais, &QLineEdit::textChanged, combo, [pais, acompanha] {
            // While the user types 1058, the partial values 1, 10 and 105 would make the combo
            // jump between countries; editingFinished handles the final value. Text set without
            // focus, as when another row is shown, is followed at once.
            if (!pais->hasFocus())
                acompanha();
        });
        // The combo follows the edit: a pick only while the edit takes text.
        new Observador(pais, [combo, pais](QEvent* e) {
            if (e->type() == QEvent::EnabledChange)
                combo->setEnabled(pais->isEnabled());
            return false;
        });
        // The filter above sees later changes only, so the present state is copied once here.
        combo->setEnabled(pais->isEnabled());
        combo->setCurrentIndex(-1);
    }

    // Double click on "Carimbos Nfe": the stamps chosen replace the field.
    if (QLineEdit* carimbos = edit(f, "DbeCodCarimbosAdiNFE")) {
        carimbos->setToolTip(QStringLiteral("Duplo clique para escolher os carimbos"));
        aoDuploClique(carimbos, [&f, carimbos] {
            if (!f.logica().editando())
                return;
            std::optional<QString> r;
            // Both tests are needed: executaComAviso tells whether the call went through, and r
            // whether a choice was confirmed. A cancelled choice leaves the field as it was, and a
            // confirmed one replaces its whole content.
            if (executaComAviso([&] { r = EscolheCarimbosNfe(); }) && r)
                alvoEdit(carimbos)(*r);
        });
    }

    // "?" beside both CPF/CNPJ edits: the federal query fills the edits of
    // the registry; "W" beside the one on "Endereço": the state's page.
    QLineEdit* cgc = edit(f, "MeCgc");
    // Shared by both "?" buttons, so the one on the address page also queries the number in MeCgc
    // and not the text beside it.
    const auto consultaCnpj = [&f, cgc] {
        if (!cgc)
            return;
        QGuiApplication::clipboard()->setText(cgc->text());
        AlvosCnpj alvos;
        // The position is the meaning: entry i feeds slot i of AlvosCnpj, and the loop runs to the
        // size of alvos. A change to that type's order or length has to be repeated here, or
        // values land in the wrong edits.
        const char* nomes[] = {"MeCgc", "EdNome", "EdEndereco", "MeNumero", "EdComplemento",
                               "EdBairro", "EdCepEnd", "EdCidade", "EdEstado"};
        for (size_t i = 0; i < alvos.size(); ++i)
            alvos[i] = alvoEdit(edit(f, nomes[i]));
        ConsultaCnpjReceita(cgc->text().trimmed(), true, alvos, &f);
    };
    // The two buttons need different object names because they live on the same form.
    for (const char* ao : {"MeCgc", "LbCgcEndereco"})
        if (QPushButton* b = botao(f, ao, "?", ao == std::string_view("MeCgc") ? "Button11" : "Button11b",
                                   "Consulta Situação Cnpj Site Receita"))
            QObject::connect(b, &QPushButton::clicked, &f, consultaCnpj);
    // The search beside "Cód. Contabil - 2": one of the branch's accounts
    // (branch 3's where the registry keeps its accounts there).
    if (QLineEdit* conta = edit(f, "EdCodContabil2"))
        if (QPushButton* b = botao(f, "EdCodContabil2", "...", "BotaoPesquisaCodContabil2", "Pesquisa Código Contábil"))
            QObject::connect(b, &QPushButton::clicked, &f, [&f, conta] {
                if (!f.logica().editando())
                    return;
                PedidoSelecaoMultipla p;
                p.selectPart = QStringLiteral(" SELECT  Cod_Reduz as Codigo, Nome as Descricao FROM Contas ");
                p.wherePart = QStringLiteral(" Where filial=:Filial");
                // Worked out at the click and not when the form is built, so a change of current
                // branch counts. An installation in the list searches branch 3 whatever branch is
                // current; with branch 2 current, another one searches 2.
                p.parametros[QStringLiteral("Filial")] =
                    instalacoes::CliforContasDaFilial3.contains(contexto().FatModNf) ? 3 : contexto().FilialAtual;
                p.colunaCodigo = QStringLiteral("Cod_Reduz");
                p.colunaDescricao = QStringLiteral("Nome");
                p.maximo = 1;
                QLineEdit escolha;
                executaComAviso([&] {
                    bancoEmpresa().garanteTabela(QStringLiteral("Contas"));
                    // The choice lands in a local edit first, so cancelling or confirming nothing
                    // leaves the account in the registry untouched.
                    if (PesquisaSelecaoMultipla(nullptr, p, &escolha) && !escolha.text().isEmpty())
                        alvoEdit(conta)(escolha.text());
                });
            });
    if (QPushButton* w = botao(f, "LbCgcEndereco", "W", "Button15", "Consulta Sintegra"))
        QObject::connect(w, &QPushButton::clicked, &f, [&f, cgc] {
            QLineEdit* uf = edit(f, "EdEstado");
            // The number is put on the clipboard so that it can be pasted into the state's page,
            // which is given the state but not the number.
            if (cgc)
                QGuiApplication::clipboard()->setText(cgc->text());
            AbreConsultaSintegra(uf ? uf->text().toUpper() : QString());
        });
}

} // namespace krav
