/*
 * Finds a client in three ways through one dialog, whose constructor builds the variant asked for.
 * The general search moves through the client table itself by index, seeking as the user types;
 * the advanced and the word search run a SQL query that looks for text inside the name. dados()
 * hides which source is in use, so choosing works alike for the three: escolhe() leaves code and
 * name in contexto() and in properties of the dialog, then accepts. The functions at the end open
 * the dialog and hand the result to their callers.
 */
#include "registries/pesquisas_clifor.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_clifor.h"
#include "data/busca_texto.h"
#include "data/catalogo.h"
#include "data/dialeto.h"
#include "data/sessao.h"
#include "services/registro.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

// Cuts at single blanks, so blanks in a row give empty words: "ana  lima" with two blanks yields
// "ana", "" and "lima". An empty text yields one empty word, so the list is not empty then either.
QStringList palavrasPesquisa(const QString& texto)
{
    QStringList r;
    // The added blank closes the last word, which the loop could not find otherwise.
    QString resto = texto + QLatin1Char(' ');
    for (int p = resto.indexOf(QLatin1Char(' ')); p >= 0; p = resto.indexOf(QLatin1Char(' '))) {
        r << resto.left(p);
        // What remains after a word is held to 100 characters; the first word is taken before any
        // cut.
        resto = resto.mid(p + 1).left(100);
    }
    return r;
}

QString condicaoContem(const Banco& b, const QString& coluna)
{
    // LIKE would ignore case on SQLite and read "%" and "_" as wildcards.
    return dialeto::contem(b, coluna, QStringLiteral("?"));
}

// ======================================================== general search

namespace {
// The label in the combo, the index that sorts the table and the field the typed text is compared
// with belong together; campo must be the field the seek on that index works on.
struct OrdemGeral {
    const char* item;
    const char* indice;
    const char* campo;
};
// The position is the order number used by the combo, abre() and busca(). Two positions are fixed
// elsewhere: 0 is searched as a number and 1 is the order the dialog opens with.
const OrdemGeral kOrdens[] = {
    {"CÓDIGO", "Codigo", "COD_CLIFOR"},       {"NOME", "Nome do Cliente/Fornecedo", "NOME"},
    {"FANTASIA", "Fantasia/Cidade", "FANTASIA"}, {"FONE", "Fone", "TELEFONE1"},
    {"CIDADE", "Cidade/Nome", "CIDADE"},       {"BAIRRO", "Bairro", "BAIRRO"},
    {"ENDEREÇO", "Endereco", "ENDERECO"},
};
} // namespace

PesquisaGeralLogica::PesquisaGeralLogica(Banco* banco) : Clifor(QStringLiteral("CLIFOR"), banco)
{
    registraTabelasClifor();
    Clifor.Name = QStringLiteral("Query1");
}

// Built once, on the first call, in the sequence of kOrdens, so that a combo index can be passed
// on as the order number.
const QStringList& PesquisaGeralLogica::itensOrdem()
{
    static const QStringList itens = [] {
        QStringList r;
        for (const auto& o : kOrdens)
            r << QString::fromUtf8(o.item);
        return r;
    }();
    return itens;
}

// Does not check the range itself: the order must be a valid position in kOrdens. Callers with an
// unchecked number go through mudaOrdem().
void PesquisaGeralLogica::abre(int ordem)
{
    // The table is closed before the index changes and opened again under the new one.
    Clifor.Close();
    ordem_ = ordem;
    Clifor.SetIndexName(QString::fromLatin1(kOrdens[ordem].indice));
    Clifor.Open();
}

void PesquisaGeralLogica::mudaOrdem(int ordem)
{
    // Valid orders are 0 to 6; -1, a combo's value for no selection, changes nothing.
    if (ordem < 0 || ordem >= int(std::size(kOrdens)))
        return;
    abre(ordem);
}

// Moves the cursor to the first match and tells whether there was one. Without a match by text the
// cursor goes back to where it stood, so the grid does not jump while the user types something
// unknown.
bool PesquisaGeralLogica::busca(const QString& texto)
{
    if (!Clifor.Active() || texto.isEmpty())
        return false;
    const QString campo = QString::fromLatin1(kOrdens[ordem_].campo);
    // Codes are matched whole: "12" finds client 12, not 120. Surrounding blanks are dropped, and
    // a text that is not a number, such as "12a", returns before the cursor moves.
    if (ordem_ == 0) {
        bool ok = false;
        const qint64 n = texto.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        return Clifor.Locate(QStringLiteral("COD_CLIFOR"), n);
    }
    // One seek to the first key not below the text; it is the answer when
    // it begins with the text.
    const QVariantList antes = {Clifor.IsEmpty() ? QVariant() : Clifor[QStringLiteral("Filial")].Value(),
                                Clifor.IsEmpty() ? QVariant() : Clifor[QStringLiteral("Cod_Clifor")].Value()};
    // The index folds the case of plain letters only: an accented letter
    // typed in lower case ("água") is sought again in capitals, as names
    // are written ("ÁGUA & CIA").
    // No longer text than the field holds reaches the engine.
    const DefCampo* def = Catalogo::global().obtem(QStringLiteral("CLIFOR")).campo(campo);
    // Where the catalogue gives no size for the field, MaximoTextoBusca is the limit.
    const QString digitado = def && def->tamanho > 0 ? texto.left(def->tamanho) : texto.left(MaximoTextoBusca);
    QStringList tentativas{digitado};
    // A text already in capitals is sought once, since the second try would be the same.
    if (digitado.toUpper() != digitado)
        tentativas << digitado.toUpper();
    for (const QString& t : tentativas) {
        Clifor.FindNearest({t});
        // The seek stops at the nearest key even when it does not match: for "jo" a stop at JOANA
        // is a match, while a stop at JULIA leads to the next try. The comparison ignores case and
        // uses the text as typed in both tries.
        if (!Clifor.IsEmpty() && !Clifor.Eof() && Clifor[campo].AsString().startsWith(digitado, Qt::CaseInsensitive))
            return true;
    }
    // The keys are null when the table was empty before the search; there is no row to return to
    // then.
    if (!antes[0].isNull())
        Clifor.Locate(QStringLiteral("Filial;Cod_Clifor"), antes);
    return false;
}

// ================================================================ dialog

DialogoPesquisaClifor::DialogoPesquisaClifor(TipoPesquisaClifor tipo, const QString& texto, QWidget* parent)
    : QDialog(parent), tipo_(tipo)
{
    registraTabelasClifor();
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    EdPesquisa = new QLineEdit(this);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    // The filter sits on the edit and, below, on the grid, because eventFilter() tells the two
    // apart to give Enter its meaning.
    EdPesquisa->installEventFilter(this);
    Grade = new GradeDados(this);
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->installEventFilter(this);
    BotaoOk = new QPushButton(QStringLiteral("OK"), this);
    BotaoOk->setObjectName(QStringLiteral("BotaoOk"));
    BotaoFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BotaoFechar->setObjectName(QStringLiteral("BotaoFechar"));
    // In a QDialog buttons are auto-default, and Enter in the search field would press one of
    // them.
    for (auto* b : {BotaoOk, BotaoFechar})
        b->setAutoDefault(false);
    Banco& b = bancoEmpresa();
    // Done before the switch because each of the three searches reads this table.
    b.garanteTabela(QStringLiteral("CLIFOR"));

    switch (tipo) {
    case TipoPesquisaClifor::Geral: {
        setObjectName(QStringLiteral("foPesquisaCliFor"));
        setWindowTitle(QStringLiteral("Pesquisa de Clientes / Fornecedores"));
        resize(800, 450);
        ComboOrdem = new QComboBox(this);
        ComboOrdem->setObjectName(QStringLiteral("ComboOrdem"));
        ComboOrdem->addItems(PesquisaGeralLogica::itensOrdem());
        topo->addWidget(new QLabel(QStringLiteral("Ordem"), this));
        topo->addWidget(ComboOrdem);
        geral_ = std::make_unique<PesquisaGeralLogica>(&b);
        Grade->setCampos({QStringLiteral("COD_CLIFOR"), QStringLiteral("NOME"), QStringLiteral("FANTASIA"),
                          QStringLiteral("CIDADE"), QStringLiteral("TELEFONE1"), QStringLiteral("BAIRRO"),
                          QStringLiteral("ENDERECO")});
        // Set before the first abre(), as the labels are given on opening; it runs again each time
        // a change of order reopens the table.
        geral_->Clifor.AfterOpen = [](DataSet& ds) {
            ds[QStringLiteral("COD_CLIFOR")].DisplayLabel = QStringLiteral("CÓDIGO");
            ds[QStringLiteral("TELEFONE1")].DisplayLabel = QStringLiteral("FONE");
            ds[QStringLiteral("ENDERECO")].DisplayLabel = QStringLiteral("ENDEREÇO");
        };
        // Showing always starts in name order.
        executaComAviso([&] { geral_->abre(1); });
        // Setting the index from code does not raise activated, so the table is not opened a
        // second time.
        ComboOrdem->setCurrentIndex(1);
        Grade->setDataSource(&geral_->Clifor);
        // Giving the focus back to the search field also empties it, through eventFilter(), so the
        // old text is not left standing under the new order.
        connect(ComboOrdem, qOverload<int>(&QComboBox::activated), this, [this](int i) {
            executaComAviso([&] { geral_->mudaOrdem(i); });
            EdPesquisa->setFocus();
        });
        // textEdited reports typing but not clear(), so emptying the field on focus starts no
        // search.
        connect(EdPesquisa, &QLineEdit::textEdited, this,
                [this](const QString& t) { executaComAviso([&] { geral_->busca(t); }); });
        connect(BotaoOk, &QPushButton::clicked, this, &DialogoPesquisaClifor::escolhe);
        // PesquisaClientes returns the value in contexto() and ignores the dialog's result, so
        // closing has to reset it to 0.
        connect(BotaoFechar, &QPushButton::clicked, this, [this] {
            contexto().ClientePesquisado = 0;
            reject();
        });
        break;
    }
    case TipoPesquisaClifor::Avancada: {
        setObjectName(QStringLiteral("foPesqAvancadaClifor"));
        setWindowTitle(QStringLiteral("Pesquisa Avançada de Clientes"));
        EdPesquisa->setText(texto);
        EdPesquisa->setReadOnly(true);
        // No condition on the branch, unlike filtra(): clients of any branch are listed. The "?"
        // of the condition becomes a named parameter, and the typed fragment goes in as a value,
        // not as part of the SQL.
        consulta_.SetSQL(QStringLiteral("SELECT %1 AS FILIAL, %2 AS COD_CLIFOR, %3 AS NOME FROM %4 WHERE %5 ORDER BY %3, %1, %2")
                             .arg(b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Cod_Clifor")),
                                  b.nomeSql(QStringLiteral("NOME")), b.nomeSql(QStringLiteral("CLIFOR")),
                                  condicaoContem(b, b.nomeSql(QStringLiteral("NOME"))).replace(QLatin1Char('?'), QStringLiteral(":Fragmento"))));
        consulta_.ParamByName(QStringLiteral("Fragmento"), texto);
        Grade->setCampos({QStringLiteral("COD_CLIFOR"), QStringLiteral("NOME")});
        consulta_.AfterOpen = [](DataSet& ds) {
            ds[QStringLiteral("COD_CLIFOR")].DisplayLabel = QStringLiteral("Código");
            ds[QStringLiteral("NOME")].DisplayLabel = QStringLiteral("Razão Social");
        };
        executaComAviso([&] { consulta_.Open(); });
        Grade->setDataSource(&consulta_);
        // With OK hidden, a double click on a row is the way to choose.
        BotaoOk->hide();
        connect(Grade, &QAbstractItemView::doubleClicked, this, &DialogoPesquisaClifor::escolhe);
        connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
        break;
    }
    case TipoPesquisaClifor::PorPalavras: {
        setObjectName(QStringLiteral("foConsClientePedido"));
        setWindowTitle(QStringLiteral("Consulta clientes"));
        BotaoFiltrar = new QPushButton(QStringLiteral("Filtrar"), this);
        BotaoFiltrar->setObjectName(QStringLiteral("BotaoFiltrar"));
        BotaoFiltrar->setAutoDefault(false);
        topo->addWidget(new QLabel(QStringLiteral("Nome"), this));
        Grade->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("Nome")});
        consulta_.AfterOpen = [](DataSet& ds) { ds[QStringLiteral("Cod_Clifor")].DisplayLabel = QStringLiteral("Codigo"); };
        Grade->setDataSource(&consulta_);
        // Runs once with the empty field, so the dialog opens with its query already made.
        filtra();
        connect(BotaoFiltrar, &QPushButton::clicked, this, &DialogoPesquisaClifor::filtra);
        connect(BotaoOk, &QPushButton::clicked, this, &DialogoPesquisaClifor::escolhe);
        connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
        break;
    }
    }
    // Added after the switch so that the label or combo of the variant stands to its left and the
    // filter button to its right.
    topo->addWidget(EdPesquisa, 1);
    if (BotaoFiltrar)
        topo->addWidget(BotaoFiltrar);
    raiz->addLayout(topo);
    raiz->addWidget(Grade, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BotaoOk);
    botoes->addWidget(BotaoFechar);
    raiz->addLayout(botoes);
    EdPesquisa->setFocus();
}

DialogoPesquisaClifor::~DialogoPesquisaClifor()
{
    // The grid is a child widget and is deleted after the members of this class. Detaching it
    // first keeps it from pointing at a data set that is already gone.
    Grade->setDataSource(nullptr);
    consulta_.Close();
}

// geral_ is created by the general search alone; the other two work on consulta_.
DataSet& DialogoPesquisaClifor::dados() { return geral_ ? static_cast<DataSet&>(geral_->Clifor) : consulta_; }

// Builds one condition per word, joined by AND, so the words may stand in any order within the
// name: "lima ana" gives :P0 and :P1 and finds ANA LIMA. Only the current branch is searched.
void DialogoPesquisaClifor::filtra()
{
    Banco& b = bancoEmpresa();
    const QStringList palavras = palavrasPesquisa(EdPesquisa->text());
    QString sql = QStringLiteral("SELECT %1 AS Cod_Clifor, %2 AS Nome FROM %3 WHERE %4 = :Filial")
                      .arg(b.nomeSql(QStringLiteral("Cod_Clifor")), b.nomeSql(QStringLiteral("NOME")),
                           b.nomeSql(QStringLiteral("CLIFOR")), b.nomeSql(QStringLiteral("Filial")));
    for (int i = 0; i < palavras.size(); ++i)
        sql += QStringLiteral(" AND ")
            + condicaoContem(b, b.nomeSql(QStringLiteral("NOME"))).replace(QLatin1Char('?'), QStringLiteral(":P%1").arg(i));
    sql += QStringLiteral(" ORDER BY %1, %2").arg(b.nomeSql(QStringLiteral("NOME")), b.nomeSql(QStringLiteral("Cod_Clifor")));
    executaComAviso([&] {
        consulta_.Close();
        consulta_.SetSQL(sql);
        consulta_.ParamByName(QStringLiteral("Filial"), contexto().FilialAtual);
        // The numbering must match the loop that wrote the conditions. The words are put in
        // capitals, the way names are stored.
        for (int i = 0; i < palavras.size(); ++i)
            consulta_.ParamByName(QStringLiteral("P%1").arg(i), palavras[i].toUpper());
        consulta_.Open();
    });
}

void DialogoPesquisaClifor::escolhe()
{
    DataSet& d = dados();
    // Without a row the general and advanced searches simply stay open.
    if (!d.Active() || d.IsEmpty()) {
        // The word search has nothing to hand back: its caller changes nothing.
        if (tipo_ == TipoPesquisaClifor::PorPalavras)
            reject();
        return;
    }
    // Written before accept(), so the choice is in place when the dialog's caller resumes.
    contexto().ClientePesquisado = int(d[QStringLiteral("COD_CLIFOR")].AsInteger());
    contexto().NomeClientePesquisado = d[QStringLiteral("NOME")].AsString();
    // Callers that open it through the form registry read the choice here.
    setProperty("ClientePesquisado", contexto().ClientePesquisado);
    setProperty("NomeClientePesquisado", contexto().NomeClientePesquisado);
    accept();
}

// Gives the search field and the grid their special keys. Returning true consumes the key, so
// neither the control nor the dialog acts on it as well.
bool DialogoPesquisaClifor::eventFilter(QObject* alvo, QEvent* e)
{
    // Entering the field in the general search starts a new text.
    if (alvo == EdPesquisa && e->type() == QEvent::FocusIn && tipo_ == TipoPesquisaClifor::Geral)
        EdPesquisa->clear();
    if (e->type() == QEvent::KeyPress && tipo_ == TipoPesquisaClifor::PorPalavras) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter depends on where the focus is: in the field it runs the query, in the grid it
        // takes the current row.
        if (alvo == EdPesquisa && enter) {
            filtra();
            return true;
        }
        if (alvo == Grade && enter) {
            escolhe();
            return true;
        }
        // Shift+Up goes to the grid and Shift+Down to the search field, from either of the two.
        if (k->modifiers() & Qt::ShiftModifier) {
            if (k->key() == Qt::Key_Up) {
                Grade->setFocus();
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                EdPesquisa->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void DialogoPesquisaClifor::keyPressEvent(QKeyEvent* e)
{
    // Enter belongs to the controls above, never to a default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// =============================================================== callers

int PesquisaClientes(QWidget* pai)
{
    DialogoPesquisaClifor d(TipoPesquisaClifor::Geral, QString(), pai);
    dialogos().executa(d);
    return contexto().ClientePesquisado;
}

bool PesquisaAvancadaClientes(const QString& fragmento, QWidget* pai)
{
    // The result just tells whether a client was chosen; the code and name are left in contexto()
    // by escolhe().
    DialogoPesquisaClifor d(TipoPesquisaClifor::Avancada, fragmento, pai);
    return dialogos().executa(d) == QDialog::Accepted;
}

std::optional<int> ConsultaClientesPedido(QWidget* pai)
{
    DialogoPesquisaClifor d(TipoPesquisaClifor::PorPalavras, QString(), pai);
    if (dialogos().executa(d) != QDialog::Accepted || !d.dados().Active() || d.dados().IsEmpty())
        return std::nullopt;
    // Read from the dialog's own query, which is still open here; the destructor closes it when
    // the function returns.
    return int(d.dados()[QStringLiteral("Cod_Clifor")].AsInteger());
}

} // namespace krav
