/*
 * Configures the product group registry and adds to it a choice of order and a search by typed
 * text. `ordem_` ties the two together: `escolheOrdem` sets it and reopens the list, and
 * `pesquisaGrupo` uses it to choose the field to look in. The form only forwards the events of its
 * combo and edit to `GrupoLogica`, and locks both while a group is being edited.
 */
#include "registries/TfoCadGrupo.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "products/tabelas_produtos.h"
#include "services/registro.h"
#include "ui/campo_dados.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace krav {

namespace {

/// The field each order sorts and searches by.
const char* const kCampos[] = {"Codigo", "Nome", "Class_Ini"};

} // namespace

ConfigCadastro configGrupo()
{
    registraTabelasProdutos();
    ConfigCadastro c;
    c.classe = QStringLiteral("TfoCadGrupo");
    c.nomeForm = QStringLiteral("foCadGrupo");
    c.titulo = QStringLiteral("Cadastro de Grupos");
    c.tabela = QStringLiteral("GRUPO");
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("Codigo");
    // No prompt: the next code of the branch waits in a pending insert.
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.codigoNoPainel = true;
    c.campoFoco = QStringLiteral("NOME");
    c.perguntaExcluir = QStringLiteral("Confirma exclusao?");
    c.sqlLista = QStringLiteral("SELECT * FROM GRUPO WHERE Filial = :CodFilial");
    c.ordemLista = QStringLiteral("Class_Ini, Nome");
    c.chaveLista = QStringLiteral("Filial;Codigo");
    c.mensagemSemLinha = QStringLiteral("Grupo não cadastrado");
    c.enterProximoControle = true;

    c.campos.push_back(colunaGrade(QStringLiteral("Codigo"), 0, QStringLiteral("COD")));
    // The reference points into `c.campos`, and a later append may move the items, so it is
    // finished with before the next field is added; `classificacao` does the same with its own.
    CampoCadastro& nome = acrescentaCampo(c.campos, "NOME", "EdNome", "Nome");
    nome.posicaoGrade = 1;
    nome.tituloGrade = QStringLiteral("NOME");
    // The dots show while typing; only the 24 digits are kept.
    auto classificacao = [&](const char* campo, const char* controle, const char* rotulo, const char* titulo, int pos) {
        CampoCadastro& e = acrescentaCampo(c.campos, campo, controle, rotulo);
        e.tipo = TipoControle::Mascara;
        // The groups of the mask add up to the 24 digits: 2 + 3 + 4 + 3 + 6 + 6.
        e.mascara = QStringLiteral("##.###.####.###.######.######;0; ");
        e.buffer = true;
        e.posicaoGrade = pos;
        e.tituloGrade = QString::fromLatin1(titulo);
    };
    classificacao("Class_Ini", "EdClassIni", "Classificação Inical", "CLASS.INICIAL", 2);
    classificacao("Class_Fim", "EdClassFim", "Classificação Final", "CLASS.FINAL", 3);
    return c;
}

GrupoLogica::GrupoLogica(Banco* banco) : CadastroLogica(configGrupo(), banco) {}

QStringList GrupoLogica::ordens()
{
    return {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("CLASSIFICACAO")};
}

// Highest code plus 1: codes 1, 2 and 7 propose 8, leaving the gap unfilled. A branch without
// groups has no maximum, which reads as 0 and proposes 1.
void GrupoLogica::novoRegistro()
{
    Banco& b = Tabela.banco();
    const qint64 ultimo =
        b.escalar(QStringLiteral("SELECT MAX(Codigo) FROM GRUPO WHERE Filial = ?"), {contexto().FilialAtual}).toLongLong();
    Tabela[QStringLiteral("Codigo")].SetAsInteger(int(ultimo + 1));
}

// An index outside `kCampos`, or no list yet, returns an empty text and leaves the order alone.
// `kCampos`, `ordens()` and the combo share one index, so a new order has to go in at the same
// position in the first two.
QString GrupoLogica::escolheOrdem(int i)
{
    if (i < 0 || i >= int(std::size(kCampos)) || !Lista())
        return QString();
    ordem_ = i;
    const QString campo = QString::fromLatin1(kCampos[i]);
    QString valor;
    executaComAviso([&] {
        // Key and value are read before `abreLista` reopens the list, as they belong to the row
        // the user is leaving; an empty key means there is no row to read a value from.
        const QVariantList chave = chaveDaLista();
        if (!chave.isEmpty())
            valor = (*Lista())[campo].AsString();
        abreLista(campo, chave);
    });
    return valor;
}

bool GrupoLogica::pesquisaGrupo(const QString& texto)
{
    Query* lista = Lista();
    if (texto.isEmpty() || !lista || !lista->Active())
        return false;
    bool achou = false;
    executaComAviso([&] {
        // A code has to match whole: " 12 " finds group 12, while "12a" is no number and finds
        // nothing. The other orders accept a beginning, so "Par" finds "Parafusos".
        if (ordem_ == 0) {
            bool ok = false;
            const int codigo = texto.trimmed().toInt(&ok);
            achou = ok && lista->Locate(QStringLiteral("Codigo"), codigo);
        } else {
            achou = lista->Locate(QString::fromLatin1(kCampos[ordem_]), texto, loPartialKey);
        }
    });
    return achou;
}

TfoCadGrupo::TfoCadGrupo(QWidget* parent) : FormCadastro(std::make_unique<GrupoLogica>(), parent)
{
    auto* linha = new QHBoxLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(GrupoLogica::ordens());
    ComboBox1->setCurrentIndex(grupo().ordemEscolhida());
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto* rotulo = new QLabel(QStringLiteral("Pesquisa"), this);
    rotulo->setBuddy(Edit1);
    linha->addWidget(ComboBox1);
    linha->addWidget(rotulo);
    linha->addWidget(Edit1, 1);
    if (auto* raiz = qobject_cast<QVBoxLayout*>(layout()))
        raiz->insertLayout(0, linha);
    // `activated` fires only on the user's choice, so `setCurrentIndex` above reopens nothing. The
    // `setText` here does set off `textChanged`, so the value returned is at once searched in the
    // new order.
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { Edit1->setText(grupo().escolheOrdem(i)); });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) { grupo().pesquisaGrupo(t); });
    // Hidden by hand because a virtual call made in the base constructor cannot reach this class's
    // `estadoMudou`.
    PainelEdicao->setVisible(false);
}

// Both controls move the list, and must not do so under a row being edited.
void TfoCadGrupo::estadoMudou(bool editando)
{
    PainelEdicao->setVisible(editando);
    ComboBox1->setEnabled(!editando);
    Edit1->setEnabled(!editando);
}

} // namespace krav
