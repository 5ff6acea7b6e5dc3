/*
 * Defines four small code registries (cost centres, discounts, CT items and payment forms) as data
 * for the generic registry form. For each, a config function describes fields, texts and include
 * style, a logica function joins it to optional closures for new-row defaults and save checks, and
 * a window class hands that logic to FormCadastro. CodigosLogica calls the closures when the base
 * class asks for a new row or a validation. The table definitions must be in the catalogue before
 * a configuration is used, so base registers them itself.
 */
#include "registries/cadastros_codigos.h"
#include "registries/TfoCadGrupo.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "print/listagem_texto.h"
#include "print/motor_impressao.h"
#include "services/registro.h"
#include "ui/campo_dados.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

namespace {

// The control's name is always "Ed" plus the field, and other code finds the control by it, as
// TfoCadDescontos does with EdAtivo. A second control on the same field needs a name of its own.
CampoCadastro entrada(const QString& campo, const QString& rotulo, int posicaoGrade = -1,
                      TipoControle tipo = TipoControle::Edit)
{
    CampoCadastro k;
    k.campo = campo;
    k.controle = QStringLiteral("Ed") + campo;
    k.rotulo = rotulo;
    k.tipo = tipo;
    k.posicaoGrade = posicaoGrade;
    return k;
}

ConfigCadastro base(const char* classe, const char* titulo, const char* tabela, const char* codigo)
{
    // Makes each configuration usable on its own, whether or not registraFormulariosCodigos has
    // run; repeated calls return at once.
    registraTabelasCodigos();
    ConfigCadastro c;
    c.classe = QString::fromLatin1(classe);
    // Drops the leading T of the class name: "TfoCadCT" gives "foCadCT".
    c.nomeForm = c.classe.mid(1);
    c.titulo = QString::fromUtf8(titulo);
    c.tabela = QString::fromLatin1(tabela);
    c.campoCodigo = QString::fromLatin1(codigo);
    c.enterProximoControle = true;
    return c;
}

/// The code after the table's highest (1 on an empty table): a deleted last
/// code is handed out again.
qint64 proximoCodigo(CadastroLogica& l)
{
    // MAX over an empty table is null, which reads as 0 and gives 1; with 7 as the highest code
    // the result is 8. The branch is not considered, which suits the three tables that use this,
    // as none of them has a branch column.
    Banco& b = l.Tabela.banco();
    const QString campo = l.config().campoCodigo;
    return b.escalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(b.nomeSql(campo), b.nomeSql(l.config().tabela)))
               .toLongLong()
        + 1;
}

} // namespace

void registraTabelasCodigos()
{
    Catalogo& c = Catalogo::global();
    // FormaPgt is defined last and so stands for the whole set. A table added after it would still
    // be registered on the first call, but keeping the marker last is what makes its presence mean
    // that all are there.
    if (c.procura(QStringLiteral("FormaPgt")))
        return;
    // The branch is part of the key, so two branches can use the same cost centre code. The index
    // name Descricao is the one the search by description in configCentroCusto asks for, so the
    // two have to change together.
    c.define(tabelaCompacta(QStringLiteral("CENTCUST"), QStringLiteral("Filial:SI;COD_CCUSTO:S10;DESC_CUSTO:S30;Cod_Local:I"),
                            QStringLiteral("Filial;COD_CCUSTO"),
                            {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("Filial;DESC_CUSTO"))}));
    c.define(tabelaCompacta(QStringLiteral("LocalCC"), QStringLiteral("Codigo:I;Descricao:S30"), QStringLiteral("Codigo")));
    c.define(tabelaCompacta(QStringLiteral("Desconto"), QStringLiteral("Cod_Desconto:SI;Desconto:F;Ativo:B"),
                            QStringLiteral("Cod_Desconto")));
    c.define(tabelaCompacta(QStringLiteral("CTSarvi"), QStringLiteral("Codigo:SI;Nome:S30;Valor:F"), QStringLiteral("Codigo")));
    c.define(tabelaCompacta(QStringLiteral("FormaPgt"),
                            QStringLiteral("Codigo:I;Descricao:S30;PgtoCrediario:B;PgtoNaoCrediario:B;VendaCrediario:B;"
                                           "VendaNaoCrediario:B;LancaFluxoCheque:S1;TipoTef:I;Previsao:B"),
                            QStringLiteral("Codigo")));
}

// ---- cost centres ------------------------------------------------------------

ConfigCadastro configCentroCusto()
{
    ConfigCadastro c = base("TFoCadCentroCusto", "Cadastro de Centros de Custo", "CENTCUST", "COD_CCUSTO");
    c.campoFilial = QStringLiteral("Filial");
    c.estilo = EstiloInclusao::ChavePostada;
    // A whole number, kept as typed (leading zeros and all).
    c.leCodigo = [](const QString& texto) -> std::optional<QVariant> {
        // The conversion only tests the text and its number is dropped: "007" comes back as "007",
        // while "12A", an empty text or a number beyond 64 bits is refused.
        bool ok = false;
        texto.toLongLong(&ok);
        return ok ? std::optional<QVariant>(texto) : std::nullopt;
    };
    c.mensagemExiste = QStringLiteral("Codigo ja existe");
    c.campoFoco = QStringLiteral("DESC_CUSTO");
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste centro de custo ?");
    // The typed text becomes the single search value unchanged, so no entry is rejected as
    // malformed in either order.
    const auto exata = [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t}; };
    OrdemPesquisa codigo{QStringLiteral("Codigo"), QString(), QStringLiteral("Pesquisar Em"), exata};
    codigo.exata = true;
    // Unlike the order by code, which names no index, this one depends on an index defined with
    // the table.
    OrdemPesquisa descricao{QStringLiteral("Descrição"), QStringLiteral("Descricao"), QStringLiteral("Pesquisar Em"), exata};
    descricao.exata = true;
    c.ordens = {codigo, descricao};
    c.campos.push_back(colunaGrade(QStringLiteral("COD_CCUSTO"), 0, QStringLiteral("Codigo")));
    CampoCadastro nome = entrada(QStringLiteral("DESC_CUSTO"), QStringLiteral("Nome"), 1);
    nome.tituloGrade = QStringLiteral("Descrição");
    c.campos.push_back(nome);
    // The row keeps the Codigo of LocalCC while the user sees its Descricao.
    CampoCadastro local = entrada(QStringLiteral("Cod_Local"), QStringLiteral("Local"), -1, TipoControle::ComboLookup);
    local.tabelaLookup = QStringLiteral("LocalCC");
    local.chaveLookup = QStringLiteral("Codigo");
    local.descricaoLookup = QStringLiteral("Descricao");
    c.campos.push_back(local);
    return c;
}

// Prints from the caller's own cursor, with no copy made, so the cursor has to be open and is the
// one the listing moves.
bool ImprimeCentrosCusto(MotorImpressao& motor, DataSet& dados)
{
    ConfigListagem l;
    l.largura = 80;
    l.codigoCompactacao = MotorImpressao::Normal;
    l.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    // A new page once the current row is past LinhasPorPagina - 6.
    l.linhasTestadas = 1;
    // Together with the one tested line this makes the 6: on a page of 66 lines, the break comes
    // once the current row is past 60.
    l.margemInferior = 5;
    // Replaces the engine's page heading. The filled page is sent out before it is cleared; in the
    // other order its rows would be lost.
    l.paginaPropria = [](MotorImpressao& m) {
        m.ImprimePagina();
        m.LimpaPagina();
        const AmbienteImpressao amb = m.ambiente();
        // One reading serves both date and time, so they can't disagree around midnight. A clock
        // set on the engine takes the place of the system's, which allows a fixed time on the
        // page.
        const QDateTime agora = m.relogio ? m.relogio() : QDateTime::currentDateTime();
        m.ImprimeTextoPosicao(1, 1, amb.NomeModulo + QLatin1Char(':') + amb.NomeFilialAtual);
        m.ImprimeTextoPosicao(1, 63, QStringLiteral("DATA.:") + agora.date().toString(QStringLiteral("dd/MM/yyyy")));
        m.ImprimeTextoPosicao(2, 1, QStringLiteral("SISTEMA: TIRVEL INFORMATICA LTDA"));
        m.ImprimeTextoPosicao(2, 63, QStringLiteral("HORA.:") + agora.time().toString(QStringLiteral("hh:mm:ss")));
        m.ImprimeTextoPosicao(3, 1, QStringLiteral("RELATORIO DE CENTROS DE CUSTO"));
        m.ImprimeTextoPosicao(3, 63, QStringLiteral("PAG..:") + QString::number(m.NumeroPagina));
        m.ImprimeTextoPosicao(4, 1, QString(80, QLatin1Char('-')));
        m.ImprimeTextoPosicao(5, 1, QStringLiteral("CODIGO"));
        m.ImprimeTextoPosicao(5, 13, QStringLiteral("DESCRICAO"));
        m.ImprimeTextoPosicao(6, 1, QString(80, QLatin1Char('-')));
        m.LinhaAtual = 6;
    };
    // The code is padded or cut to 10 characters and ends at column 10, clear of the description
    // at 13. Both columns match the titles written in the page heading, so a change to one needs
    // the other.
    l.registro = {LinhaListagem{
        CelulaListagem::expressao(1, [](DataSet& d) { return d.FieldByName(QStringLiteral("COD_CCUSTO")).AsString().leftJustified(10, QLatin1Char(' '), true); }),
        CelulaListagem::campo(13, QStringLiteral("DESC_CUSTO"))}};
    // The cursor may hold other branches' rows; they are passed over here one by one.
    l.imprime = [](DataSet& d) { return d.FieldByName(QStringLiteral("Filial")).AsInteger() == contexto().FilialAtual; };
    return ExecutaListagem(motor, l, [&]() -> DataSet& { return dados; });
}

// No closures: the user types the code, and a save has no check beyond those of the base class.
std::unique_ptr<CodigosLogica> logicaCentroCusto(Banco* banco)
{
    return std::make_unique<CodigosLogica>(configCentroCusto(), nullptr, nullptr, banco);
}

// ---- discounts ---------------------------------------------------------------

ConfigCadastro configDescontos()
{
    ConfigCadastro c = base("TfoCadDescontos", "Cadastro de Descontos", "Desconto", "Cod_Desconto");
    // The new row stays unposted while the user fills it in, so the code and defaults come from
    // the closure in logicaDescontos and not from a prompt.
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.codigoNoPainel = true;
    c.campoFoco = QStringLiteral("Desconto");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro?");
    c.camposCopia = {QStringLiteral("Cod_Desconto")};
    c.paginas = {{QStringLiteral("Cadastro"), {}}};
    CampoCadastro desconto = entrada(QStringLiteral("Desconto"), QStringLiteral("Desconto"), 0);
    desconto.formato = QStringLiteral("0.00");
    c.campos.push_back(desconto);
    c.campos.push_back(entrada(QStringLiteral("Ativo"), QStringLiteral("Desconto Ativado"), 1, TipoControle::Check));
    return c;
}

std::unique_ptr<CodigosLogica> logicaDescontos(Banco* banco)
{
    return std::make_unique<CodigosLogica>(
        configDescontos(),
        [](CadastroLogica& l) {
            // The code is taken from the table at the moment of the include: 8 when the highest
            // stored one is 7. A new discount starts active.
            l.Tabela[QStringLiteral("Cod_Desconto")].SetAsInteger(proximoCodigo(l));
            l.Tabela[QStringLiteral("Ativo")].SetAsBoolean(true);
        },
        nullptr, banco);
}

// ---- CT items ------------------------------------------------------------------

ConfigCadastro configCT()
{
    ConfigCadastro c = base("TfoCadCT", "Cadastro de CT", "CTSarvi", "Codigo");
    c.estilo = EstiloInclusao::ChavePostada;
    // No prompt: the next code is appended and posted at once.
    c.dialogoNovo = [](CadastroLogica& l) {
        // Read before Append, so the row about to be added plays no part in the maximum.
        const qint64 codigo = proximoCodigo(l);
        l.Tabela.Append();
        l.Tabela[QStringLiteral("Codigo")].SetAsInteger(codigo);
        // If the post is refused, false ends the include without going into edit mode.
        if (!GravaRegistro(l.Tabela))
            return false;
        // The row is already stored with just its code; it is put back in edit so that the name
        // and value can be typed into it.
        l.Tabela.Edit();
        return true;
    };
    c.campoFoco = QStringLiteral("Nome");
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste registro ?");
    c.campos.push_back(colunaGrade(QStringLiteral("Codigo"), 0));
    c.campos.push_back(entrada(QStringLiteral("Nome"), QStringLiteral("Descrição"), 1));
    CampoCadastro valor = entrada(QStringLiteral("Valor"), QStringLiteral("Valor"), 2);
    valor.formato = QStringLiteral("###,###,##0.0000");
    c.campos.push_back(valor);
    return c;
}

std::unique_ptr<CodigosLogica> logicaCT(Banco* banco)
{
    return std::make_unique<CodigosLogica>(configCT(), nullptr,
                                           [](CadastroLogica& l) {
                                               // Checked at the save and not at the include,
                                               // because dialogoNovo posts the row before any value
                                               // can be typed. Returning false stops the save after
                                               // the message.
                                               if (l.Tabela[QStringLiteral("Valor")].AsFloat() == 0) {
                                                   dialogos().erro(QStringLiteral("Valor do CT não pode ser zerado"));
                                                   return false;
                                               }
                                               return true;
                                           },
                                           banco);
}

// ---- payment forms ---------------------------------------------------------------

ConfigCadastro configFormaPagamento()
{
    ConfigCadastro c = base("TFoCadFormaPagamento", "Cadastro de Formas de Pagamento", "FormaPgt", "Codigo");
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.codigoNoPainel = true;
    c.campoFoco = QStringLiteral("Descricao");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro ?");
    c.camposCopia = {QStringLiteral("Codigo")};
    c.paginas = {{QStringLiteral("Cadastro"), {}}};
    CampoCadastro codigo = entrada(QStringLiteral("Codigo"), QStringLiteral("Código"), 0);
    // The code comes from proximoCodigo and is the table's key, so it is shown but can't be typed
    // over.
    codigo.somenteLeitura = true;
    c.campos.push_back(codigo);
    c.campos.push_back(entrada(QStringLiteral("Descricao"), QStringLiteral("Descrição"), 1));
    const char* marcas[][2] = {{"PgtoCrediario", "Para Pagamentos de Crediário"},
                               {"PgtoNaoCrediario", "Para Pagamentos de Não Crediário"},
                               {"VendaCrediario", "Para Vendas Crediário"},
                               {"VendaNaoCrediario", "Para Vendas Não Crediário"}};
    // These four columns are booleans and need no stored texts, unlike the cash flow mark below.
    for (const auto& m : marcas)
        c.campos.push_back(entrada(QString::fromLatin1(m[0]), QString::fromUtf8(m[1]), -1, TipoControle::Check));
    CampoCadastro fluxo = entrada(QStringLiteral("LancaFluxoCheque"), QStringLiteral("Informa Fluxo de Caixa / Cheque"), -1,
                                  TipoControle::Check);
    // LancaFluxoCheque is a one-character text column, so the check box needs the two letters that
    // stand for its states.
    fluxo.buffer = true;
    fluxo.marcado = QStringLiteral("S");
    fluxo.desmarcado = QStringLiteral("N");
    c.campos.push_back(fluxo);
    // The code typed, or chosen from the list beside it.
    CampoCadastro tefCodigo = entrada(QStringLiteral("TipoTef"), QStringLiteral("TipoTef (Codigo Interno Tirvel)"));
    tefCodigo.tamanho = 1;
    c.campos.push_back(tefCodigo);
    CampoCadastro tef = entrada(QStringLiteral("TipoTef"), QString(), -1, TipoControle::ComboFixo);
    // entrada would name this control EdTipoTef, the same as the edit before it; the own name
    // keeps both reachable.
    tef.controle = QStringLiteral("CbxTipoTef");
    tef.mesmaLinha = true;
    // The empty first entry carries a null value, so a type once chosen can be taken back. The
    // others store the number their text begins with: "3 - Cheque a Prazo" stores 3, the same as
    // typing 3 in the edit.
    tef.opcoes = {{QString(), QVariant()},
                  {QStringLiteral("1 - Dinheiro"), 1},
                  {QStringLiteral("2 - Cheque a Vista"), 2},
                  {QStringLiteral("3 - Cheque a Prazo"), 3},
                  {QStringLiteral("4 - Duplicata"), 4},
                  {QStringLiteral("5 - Cartão Generico"), 5}};
    c.campos.push_back(tef);
    return c;
}

std::unique_ptr<CodigosLogica> logicaFormaPagamento(Banco* banco)
{
    return std::make_unique<CodigosLogica>(
        configFormaPagamento(),
        [](CadastroLogica& l) {
            l.Tabela[QStringLiteral("Codigo")].SetAsInteger(proximoCodigo(l));
            // Written as false and not left null, so a new form of payment has a definite answer
            // in each flag before the user touches it.
            for (const char* f : {"PgtoCrediario", "PgtoNaoCrediario", "VendaCrediario", "VendaNaoCrediario"})
                l.Tabela[QString::fromLatin1(f)].SetAsBoolean(false);
        },
        [](CadastroLogica& l) {
            // Only the two sale flags exclude each other.
            if (l.Tabela[QStringLiteral("VendaCrediario")].AsBoolean() && l.Tabela[QStringLiteral("VendaNaoCrediario")].AsBoolean()) {
                // Reached when both sale flags are set; the two payment flags may be set together,
                // and all four may be clear.
                dialogos().erro(QStringLiteral("A forma de pagamento não pode ser (Venda Crediário) e (Venda Não Crediário) ao mesmo tempo."));
                return false;
            }
            return true;
        },
        banco);
}

// ---- logic and windows ---------------------------------------------------------------

CodigosLogica::CodigosLogica(ConfigCadastro cfg, std::function<void(CadastroLogica&)> novo,
                             std::function<bool(CadastroLogica&)> valida, Banco* banco)
    : CadastroLogica(std::move(cfg), banco), novo_(std::move(novo)), valida_(std::move(valida))
{
}

// Without a closure the new row starts with no defaults from here. The closures receive the logic
// as an argument, so they can be written before the object exists and capture nothing.
void CodigosLogica::novoRegistro()
{
    if (novo_)
        novo_(*this);
}

// A registry without a check accepts the save. Otherwise the closure's answer is final, and it has
// to show its own message before it returns false.
bool CodigosLogica::validaGravacao() { return !valida_ || valida_(*this); }

TFoCadCentroCusto::TFoCadCentroCusto(QWidget* parent) : FormCadastro(logicaCentroCusto(), parent)
{
    ComboOrdem->setToolTip(QStringLiteral("Selecione o campo a ser pesquisado e ordenada a pesquisa"));
    EdPesquisa->setToolTip(QStringLiteral("Digite aqui o valor a pesquisar"));
    // The base form has already wired the close button. All its connections to this window are
    // removed first, or the window could close before the question about the report is asked.
    disconnect(BotaoFechar, nullptr, this, nullptr);
    connect(BotaoFechar, &QPushButton::clicked, this, &TFoCadCentroCusto::BotaoFecharCentroCusto);
}

void TFoCadCentroCusto::BotaoFecharCentroCusto()
{
    // Printing comes before the close because it reads the form's own table. Any answer other than
    // yes skips the report, and the window closes either way.
    if (dialogos().confirma(QStringLiteral("Imprimir relatório dos centros de custo ?")) == Botao::Sim)
        executaComAviso([&] { ImprimeCentrosCusto(motorImpressao(), logica().Tabela); });
    close();
}

TfoCadDescontos::TfoCadDescontos(QWidget* parent) : FormCadastro(logicaDescontos(), parent) {}

// Depends on the name "EdAtivo", which entrada builds from the field Ativo; the include falls back
// to the campoFoco of the configuration.
QWidget* TfoCadDescontos::controleFoco()
{
    // An alteration starts on "Desconto Ativado", an include on the value.
    if (logica().Tabela.State() == dsEdit)
        return controle(QStringLiteral("EdAtivo"));
    return FormCadastro::controleFoco();
}
// The edit panel starts hidden and estadoMudou shows it while a row is being edited, so a window
// just opened presents the list alone.
TfoCadCT::TfoCadCT(QWidget* parent) : FormCadastro(logicaCT(), parent) { PainelEdicao->setVisible(false); }

void TfoCadCT::estadoMudou(bool editando) { PainelEdicao->setVisible(editando); }
TFoCadFormaPagamento::TFoCadFormaPagamento(QWidget* parent) : FormCadastro(logicaFormaPagamento(), parent) {}

// Registers factories, not windows: a form and its logic are created when the name is asked for.
// Each name is the text by which the rest of the program opens the screen, so it must stay equal
// to the one callers use.
void registraFormulariosCodigos()
{
    registraTabelasCodigos();
    formularios().registra(QStringLiteral("TFoCadCentroCusto"), [] { return new TFoCadCentroCusto; });
    formularios().registra(QStringLiteral("TfoCadDescontos"), [] { return new TfoCadDescontos; });
    formularios().registra(QStringLiteral("TfoCadCT"), [] { return new TfoCadCT; });
    formularios().registra(QStringLiteral("TFoCadFormaPagamento"), [] { return new TFoCadFormaPagamento; });
    formularios().registra(QStringLiteral("TfoCadGrupo"), [] { return new TfoCadGrupo; });
}

} // namespace krav
