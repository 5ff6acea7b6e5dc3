/*
 * Drives the service-order screen and turns a stored service order into a sales order.
 * configOrdemServico describes the fields, item grid and save rules as data and callbacks, which
 * OrdemServicoLogica hands to the shared header-and-items logic. The client grid behind clientes_
 * is shared state: choosing a client or starting an edit moves it, and the header check takes the
 * order's client from its current row. geraPedido asks its questions first, then locks the seller
 * and the service order, and then writes the new sales order, the seller's counter and the link
 * back in one transaction.
 */
#include "orders/orcamentos/ordem_servico.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "orders/TfoIncluirPedido.h"
#include "orders/inclusao_pedido.h"
#include "orders/orcamentos/instalacoes_orcamentos.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "ui/campo_dados.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

namespace krav {

// Asks for the carrier and payment term of the sales order about to be generated. Each combo entry
// shows the name and carries the code as its item data, which the two getters read back after the
// dialog is accepted.
TfoGeracaoPedido::TfoGeracaoPedido(Banco& banco, int filial, QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("TfoGeracaoPedido"));
    setWindowTitle(QStringLiteral("Geração Pedido"));
    auto* f = new QFormLayout(this);
    CbTransportador = new QComboBox(this);
    CbTransportador->setObjectName(QStringLiteral("CbTransportador"));
    CbVencimento = new QComboBox(this);
    CbVencimento->setObjectName(QStringLiteral("CbVencimento"));
    CbTransportador->setMinimumWidth(320);
    f->addRow(QStringLiteral("Transportador"), CbTransportador);
    f->addRow(QStringLiteral("Cond.Pgto."), CbVencimento);
    auto* botoes = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button3 = new QPushButton(QStringLiteral("Cancelar"), this);
    // Enter confirms with OK. Turning autoDefault off keeps Cancelar from taking over as the
    // default button when it gets the focus.
    Button2->setDefault(true);
    Button3->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(Button2);
    botoes->addWidget(Button3);
    f->addRow(botoes);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // A database error here is told to the user and leaves the combos with whatever was loaded so
    // far; the dialog itself still opens.
    executaComAviso([&] {
        banco.garanteTabela(QStringLiteral("Transpor"));
        banco.garanteTabela(QStringLiteral("Vencto"));
        QSqlQuery t = banco.executa(QStringLiteral("SELECT TR_NOME, Tr_Codigo FROM Transpor ORDER BY TR_NOME, Tr_Codigo"));
        while (t.next())
            CbTransportador->addItem(t.value(0).toString(), t.value(1).toInt());
        // Payment terms belong to a branch and are filtered by it, unlike the carriers above,
        // which are listed for all branches.
        QSqlQuery v = banco.executa(
            QStringLiteral("SELECT Descricao, Vct_Codigo FROM Vencto WHERE Filial = ? ORDER BY Descricao, Vct_Codigo"), {filial});
        while (v.next())
            CbVencimento->addItem(v.value(0).toString(), v.value(1).toInt());
    });
}

// An empty combo has no current data, so the result is then 0; the same holds for vencimento.
int TfoGeracaoPedido::transportador() const { return CbTransportador->currentData().toInt(); }
int TfoGeracaoPedido::vencimento() const { return CbVencimento->currentData().toInt(); }

namespace {

// The cast is unchecked. It holds because the OrdemServicoLogica constructor passes this
// configuration to its own base; callbacks using it must not be run with another kind of
// CabecalhoItensLogica.
OrdemServicoLogica& os(CabecalhoItensLogica& l) { return static_cast<OrdemServicoLogica&>(l); }

// The inner join drops orders whose client is not registered, which is why the header check
// insists on an existing client. The text ends inside the WHERE clause so that atualizaLista can
// append a further AND and the ORDER BY.
const QString kLista = QStringLiteral(
    "SELECT o.Filial, o.Num_OS, o.Data_Cad, o.Num_Pedido, o.Ficha_Entr, o.Cod_CliFor, c.NOME, c.TELEFONE1, o.Data_Exec"
    "  FROM OrdSer_C o"
    "  JOIN Clifor c ON c.Filial = o.Filial AND c.Cod_Clifor = o.Cod_CliFor"
    " WHERE o.Filial = :CodFilial");

// Indexed by ordemLista, 0 to 3, and parallel to the search columns in pesquisaLista: a change of
// position here must be made there too. In the name and telephone orders, Num_OS DESC puts a
// client's highest order number first.
const char* const kOrdensListaOS[] = {"o.Num_OS", "c.NOME, o.Num_OS DESC", "c.TELEFONE1, o.Num_OS DESC", "o.Ficha_Entr"};

// Adds a field and places it on a page. The reference points into a growing vector, so finish with
// it before adding the next field; a later insertion may move the elements.
CampoCadastro& campo(std::vector<CampoCadastro>& cs, const char* f, const char* ctl, const char* rotulo, const char* pagina)
{
    CampoCadastro& e = acrescentaCampo(cs, f, ctl, rotulo);
    e.pagina = QString::fromUtf8(pagina);
    return e;
}

} // namespace

// Builds the whole description of the screen. The installation number is read once here, so the
// captions and visibility rules keep the value that was current at this moment.
ConfigCabecalhoItens configOrdemServico()
{
    const int inst = contexto().FatModNf;
    const bool fornecedor = instalacoes::documentoDeFornecedor(inst);
    ConfigCabecalhoItens c;
    ConfigCadastro& h = c.cabecalho;
    h.classe = QStringLiteral("TFoCadOrdServ");
    h.nomeForm = QStringLiteral("FoCadOrdServ");
    h.titulo = QStringLiteral("Cadastro de Ordens de Serviço");
    h.tabela = QStringLiteral("OrdSer_C");
    h.campoFilial = QStringLiteral("Filial");
    h.campoCodigo = QStringLiteral("Num_OS");
    h.campoFoco = QStringLiteral("Data_Cad");
    h.perguntaExcluir = QStringLiteral("Confirma exclusao do registro");
    h.enterProximoControle = true;
    h.colunasGuardadas = true;
    h.avisoTelaSeraFechada = true;
    h.sqlLista = kLista;
    // The first order matches the initial list position 0, by order number.
    h.ordemLista = QString::fromLatin1(kOrdensListaOS[0]);
    h.chaveLista = QStringLiteral("Filial;Num_OS");
    h.mensagemSemLinha = QStringLiteral("Ordem de serviço não encontrada");
    const QString pagina = QStringLiteral("O.Serviço");
    const QString complemento = QStringLiteral("Complemento");
    h.paginas = {{pagina, {}}, {complemento, {}}};
    auto& cs = h.campos;
    const char* pg = "O.Serviço";
    {
        auto& e = campo(cs, "Num_OS", "EdNumero", "Número", pg);
        e.somenteLeitura = true;
        e.tituloGrade = QStringLiteral("Nº O.Serv.");
        e.posicaoGrade = 0;
    }
    {
        auto& e = campo(cs, "Data_Cad", "EdData", "Data", pg);
        e.tipo = TipoControle::Data;
        e.posicaoGrade = 5;
    }
    // The client is chosen in the page's client grid (the window's).
    cs.push_back(colunaGrade(QStringLiteral("Cod_CliFor"), 1, fornecedor ? QStringLiteral("Fornecedor") : QStringLiteral("Cliente")));
    // NOME and TELEFONE1 come from the client joined in kLista, not from OrdSer_C, so they are
    // given as grid columns without an edit control.
    cs.push_back(colunaGrade(QStringLiteral("NOME"), 2, QStringLiteral("Nome")));
    cs.push_back(colunaGrade(QStringLiteral("TELEFONE1"), 3, QStringLiteral("Fone Cliente")));
    cs.push_back(colunaGrade(QStringLiteral("Ficha_Entr"), 4, QStringLiteral("Ficha Entr.")));
    cs.push_back(colunaGrade(QStringLiteral("Num_Pedido"), 6, QStringLiteral("Pedido")));
    cs.push_back(colunaGrade(QStringLiteral("Data_Exec"), 7, QStringLiteral("Data Exec")));
    campo(cs, "Nome_Clifor", "EdNomeCliente", fornecedor ? "Fornecedor" : "Cliente", pg);
    campo(cs, "Contato", "EdContato", "Contato", pg);
    {
        auto& e = campo(cs, "Atendente", "CbVendedor", "Vendedor", pg);
        e.tipo = TipoControle::ComboLookup;
        e.dica = QStringLiteral("Selecione o Vendedor/Atendente");
        e.tabelaLookup = QStringLiteral("Vendedor");
        e.chaveLookup = QStringLiteral("Cod_Vende");
        e.descricaoLookup = QStringLiteral("NOME_VENDE");
    }
    {
        auto& e = campo(cs, "Origem_OS", "RgOrigem", " Origem O.S. ", pg);
        e.tipo = TipoControle::Radio;
        e.opcoes = {{QStringLiteral("Orçamento"), 1}, {QStringLiteral("Garantia"), 2}, {QStringLiteral("Contrato Manut."), 3}};
    }
    campo(cs, "End_Clifor", "EdEndereco", "Endereço", pg);
    campo(cs, "CPF_Clifor", "EdCpf", "CPF", pg);
    {
        auto& e = campo(cs, "Serv_Solic", "MeServSolic", "Serv.Solicitado", pg);
        e.tipo = TipoControle::Memo;
        e.buffer = true; // a memo is written by the save
    }
    {
        auto& e = campo(cs, "Serv_Exec", "MeServExec", "Serv.Executado", pg);
        e.tipo = TipoControle::Memo;
        e.buffer = true; // a memo is written by the save
    }
    campo(cs, "Data_Exec", "EdDataExec", "Data Execução", pg).tipo = TipoControle::Data;
    campo(cs, "Nome_Exec", "EdExecutante", "Executante", pg).mesmaLinha = true;
    campo(cs, "Vlr_Servico", "EdVlrServico", "Valor Serviços", pg).formato = QStringLiteral("####,##0.00");
    campo(cs, "CondPagto", "EdCondPagto", "Cond. Pagto", pg).mesmaLinha = true;
    campo(cs, "Data_Fatura", "EdDataFatura", "Data Fatura", pg).tipo = TipoControle::Data;

    const char* cp = "Complemento";
    const QString mertuv = QStringLiteral("complementoDeslocamentos");
    const QString outros = QStringLiteral("complementoSimples");
    // The two rules are exact opposites, so one group of complement fields is shown and the other
    // hidden. For installation 8 the travel fields appear; for any other, the Ligar Antes check
    // and the address references. Fields refer to a rule by its name in visivel.
    h.regras[mertuv] = [inst](const CadastroLogica&) { return instalacoes::complementoDeslocamentos(inst); };
    h.regras[outros] = [inst](const CadastroLogica&) { return !instalacoes::complementoDeslocamentos(inst); };
    // Adds a complement field bound to the travel rule, with an optional group title. Fields given
    // the same title, such as the number, date and value of Nota 1, share that group.
    auto mertuvCampo = [&](const char* f, const char* ctl, const char* rotulo, TipoControle t = TipoControle::Edit,
                           const char* grupo = "") -> CampoCadastro& {
        auto& e = campo(cs, f, ctl, rotulo, cp);
        e.tipo = t;
        e.visivel = mertuv;
        e.grupo = QString::fromUtf8(grupo);
        return e;
    };
    mertuvCampo("Ficha_Entr", "EdFichaEntr", "Ficha Entrada");
    mertuvCampo("Nome_Solic", "EdSolicitado", "Solicitado por");
    mertuvCampo("Nome_Autor", "EdAutorizado", "Autorizado por");
    {
        // Carries no visibility rule, so neither installation group hides the equipment.
        auto& e = campo(cs, "Descr_Equip", "EdEquipamento", "Equipamento", cp);
        (void)e;
    }
    const char* desloc[] = {" Deslocamento 1 ", " Deslocamento 2 ", " Deslocamento 3 "};
    // The column names are spelled out because they follow no single pattern: the first trip has
    // Hora_Saida without a digit but Hora_CheCli1 with one. Each row must keep the order of
    // rotulos, with the date first, since position 0 decides the control type below.
    const char* const campos[3][7] = {
        {"Data_Desloc1", "Hora_Saida", "Km_Saida", "Hora_CheCli1", "Hora_SaiCli1", "Hora_Chegada", "Km_Chegada"},
        {"Data_Desloc2", "Hora_Saida2", "Km_Saida2", "Hora_CheCli2", "Hora_SaiCli2", "Hora_Chegada2", "Km_Chegada2"},
        {"Data_Desloc3", "Hora_Saida3", "Km_Saida3", "Hora_CheCli3", "Hora_SaiCli3", "Hora_Chegada3", "Km_Chegada3"}};
    const char* const rotulos[7] = {"Data", "Hora Saida Empresa", "Km.Saida Empresa", "Hora Cheg.Cliente",
                                    "Hora Saida Cliente", "Hora Cheg.Empresa", "Km.Cheg.Empresa"};
    // Static storage keeps the built control names alive after this function returns. A further
    // call fills the array again with the same texts.
    static QByteArray nomes[3][7];
    for (int d = 0; d < 3; ++d)
        for (int k = 0; k < 7; ++k) {
            // Control names are derived from the columns: Km_Saida2 gives EdKm_Saida2. Renaming a
            // column here therefore renames its control as well.
            nomes[d][k] = QByteArray("Ed") + campos[d][k];
            auto& e = mertuvCampo(campos[d][k], nomes[d][k].constData(), rotulos[k],
                                  k == 0 ? TipoControle::Data : TipoControle::Edit, desloc[d]);
            (void)e;
        }
    {
        auto& e = mertuvCampo("Cabecote", "RgCabecote", " Cabeçote ", TipoControle::Radio);
        e.opcoes = {{QStringLiteral("Troca"), QStringLiteral("T")}, {QStringLiteral("Conserto"), QStringLiteral("C")}};
    }
    mertuvCampo("Num_Nota1", "EdNota1", "Nº", TipoControle::Edit, " Nota 1 ");
    mertuvCampo("Data_Nota1", "EdDataNota1", "Data", TipoControle::Data, " Nota 1 ");
    mertuvCampo("Vlr_Nota1", "EdVlrNota1", "Valor", TipoControle::Edit, " Nota 1 ");
    mertuvCampo("Num_Nota2", "EdNota2", "Nº", TipoControle::Edit, " Nota 2 ");
    mertuvCampo("Data_Nota2", "EdDataNota2", "Data", TipoControle::Data, " Nota 2 ");
    mertuvCampo("Vlr_Nota2", "EdVlrNota2", "Valor", TipoControle::Edit, " Nota 2 ");
    {
        auto& e = campo(cs, "Ligar_Antes", "CkLigarAntes", "Ligar Antes", cp);
        e.tipo = TipoControle::Check;
        e.visivel = outros;
    }
    {
        auto& e = campo(cs, "Ref_Endereco", "MeRefEndereco", "Referências do Endereço", cp);
        e.tipo = TipoControle::Memo;
        e.buffer = true; // a memo is written by the save
        e.visivel = outros;
    }

    itensDeProdutos(c, QStringLiteral("OrdSer_I"), QStringLiteral("Num_OS"), QStringLiteral("Preço Unitário"));
    c.formatosItens = {{QStringLiteral("Quantidade"), QStringLiteral("###,###,##0.000")},
                       {QStringLiteral("Preco_Unit"), QStringLiteral("###,###,##0.00")}};
    c.ordemProdutoInicial = fornecedor ? 2 : 1;
    c.colunasProduto = {{QStringLiteral("Cod_Reduz"), QStringLiteral("Código")},
                        {QStringLiteral("NOME1"), QStringLiteral("Descrição")},
                        {QStringLiteral("UNID_PAD"), QStringLiteral("Unid.")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                        {QStringLiteral("LISTA1"), QStringLiteral("Preço Unit.")}};
    c.preencheAoMover = false;
    c.encerrarGrava = false;

    // Ligar_Antes gets an explicit false in every installation, including the one whose rule hides
    // the check-box.
    c.novoCabecalho = [](CabecalhoItensLogica&, Table& t) {
        t[QStringLiteral("Data_Cad")].SetAsDate(QDate::currentDate());
        t[QStringLiteral("Ligar_Antes")].SetAsBoolean(false);
    };
    // Checks the header before the save and also completes it: it may replace Cod_CliFor and fill
    // Data_Fatura. Returning false refuses the save after the message was shown.
    c.validaCabecalho = [](CabecalhoItensLogica& l) {
        Table& t = l.Tabela;
        if (t[QStringLiteral("Nome_Clifor")].AsString().trimmed().isEmpty()) {
            dialogos().erro(QStringLiteral("O Cliente não foi informado!"));
            return false;
        }
        // The order is the client's the grid stands on, whatever name was
        // typed; the list shows only orders of registered clients.
        Table& clientes = os(l).Clientes();
        // With a closed or empty client grid the code already in the order stays and is the one
        // checked below.
        if (clientes.Active() && !clientes.IsEmpty())
            t[QStringLiteral("Cod_CliFor")].SetValue(clientes[QStringLiteral("Cod_Clifor")].Value());
        const int cliente = int(t[QStringLiteral("Cod_CliFor")].AsInteger());
        // The short circuit avoids the query for a missing code. A positive code must still exist
        // in the current branch, because the same code in another branch does not count.
        if (cliente <= 0
            || t.banco()
                       .escalar(QStringLiteral("SELECT COUNT(*) FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                {contexto().FilialAtual, cliente})
                       .toInt()
                   == 0) {
            dialogos().erro(QStringLiteral("O Cliente não foi informado!"));
            return false;
        }
        // An invoice date left blank takes the date of the first note; when that is blank too, the
        // field stays null. A date that was typed is never replaced.
        if (t[QStringLiteral("Data_Fatura")].IsNull())
            t[QStringLiteral("Data_Fatura")].SetValue(t[QStringLiteral("Data_Nota1")].Value());
        return true;
    };
    // An empty RecusaItem accepts the item; otherwise it holds the message and the field at fault.
    // Quantity is tested first, so an item with both values at zero is refused for Quantidade.
    c.validaItem = [](CabecalhoItensLogica&, Table& i) -> RecusaItem {
        if (i[QStringLiteral("Quantidade")].AsFloat() <= 0)
            return {QStringLiteral("Campo com conteúdo inválido!"), QStringLiteral("Quantidade")};
        if (i[QStringLiteral("Preco_Unit")].AsFloat() <= 0)
            return {QStringLiteral("Campo com conteúdo inválido!"), QStringLiteral("Preco_Unit")};
        return {};
    };
    // Copies the chosen product into the item, with LISTA1 as the starting price. escolheLista can
    // afterwards replace that price with one from another list.
    c.preencheItem = [](CabecalhoItensLogica&, Table& i, Table& p) {
        i[QStringLiteral("Cod_Reduz")].SetValue(p[QStringLiteral("Cod_Reduz")].Value());
        i[QStringLiteral("Descr_Prod")].SetAsString(p[QStringLiteral("NOME1")].AsString());
        i[QStringLiteral("Preco_Unit")].SetAsFloat(p[QStringLiteral("LISTA1")].AsFloat());
    };
    // Reloads the list before asking, so the saved order is already in it while the question is
    // open. Printing needs both a Sim and an assigned imprime callback.
    c.aposGravar = [](CabecalhoItensLogica& l) {
        OrdemServicoLogica& o = os(l);
        o.atualizaLista();
        if (dialogos().confirma(QStringLiteral("Confirma emissao")) != Botao::Sim)
            return;
        if (o.imprime)
            o.imprime(contexto().FilialAtual, l.numero());
    };
    return c;
}

// The client chooser is bound to the branch that is current at construction; the other methods
// read the branch from the context each time they run.
OrdemServicoLogica::OrdemServicoLogica(Banco* banco)
    : CabecalhoItensLogica(configOrdemServico(), banco), Historico(banco),
      clientes_(std::make_unique<EscolhaClienteLogica>(contexto().FilialAtual, banco))
{
}

// The tables are ensured before the base opens anything on them, and a failure of either step
// stops the screen. Later errors, in ordering the clients or reading the parameters, are told but
// do not prevent it from opening.
bool OrdemServicoLogica::FormShow()
{
    if (!executaComAviso([&] { garanteTabelasOrcamentos(Tabela.banco()); }) || !CabecalhoItensLogica::FormShow())
        return false;
    executaComAviso([&] { clientes_->ordena(EscolhaClienteLogica::Ordem::Codigo); });
    executaComAviso([&] {
        Banco& b = Tabela.banco();
        // Parameters are looked up by the branch as text; without a stored text the number is
        // used, so branch 3 becomes "3".
        const QString filial = contexto().FilialAtualTexto.isEmpty() ? QString::number(contexto().FilialAtual)
                                                                     : contexto().FilialAtualTexto;
        permiteGerarPedido_ = LeParametroBooleano(b, filial, QStringLiteral("PermiteGerarPedidoOs"));
        listaPrecoHabilitada_ = LeParametroBooleano(b, filial, QStringLiteral("HabilitaSelListaPrecoItemOs"));
    });
    return true;
}

// Rebuilds and reopens the list with the current filter and order, then returns to the row it
// stood on. With somenteNaoExecutadas and ordemLista 1, kLista is followed by AND o.Data_Exec IS
// NULL ORDER BY c.NOME, o.Num_OS DESC.
void OrdemServicoLogica::atualizaLista()
{
    Query* l = Lista();
    if (!l)
        return;
    // The key has to be taken before Close, which gives up the current row. If the new filter
    // excludes that order, the Locate below simply finds nothing.
    const QVariantList chave = chaveDaLista();
    executaComAviso([&] {
        l->Close();
        QString sql = kLista;
        if (somenteNaoExecutadas)
            sql += QStringLiteral(" AND o.Data_Exec IS NULL");
        l->SetSQL(sql + QStringLiteral(" ORDER BY ") + QString::fromLatin1(kOrdensListaOS[ordemLista]));
        l->ParamByName(QStringLiteral("CodFilial"), contexto().FilialAtual);
        l->Open();
        if (!chave.isEmpty())
            l->Locate(QStringLiteral("Filial;Num_OS"), chave);
    });
}

// Out-of-range positions are ignored, because ordemLista is used unchecked as an array index in
// atualizaLista and pesquisaLista.
void OrdemServicoLogica::mudaOrdemLista(int i)
{
    if (i < 0 || i > 3)
        return;
    ordemLista = i;
    atualizaLista();
}

// Searches the column the list is ordered by. Order numbers must match exactly and be whole
// numbers, so "12a" finds nothing; the text columns accept a beginning, so "Mar" can find "Maria".
bool OrdemServicoLogica::pesquisaLista(const QString& texto)
{
    Query* l = Lista();
    if (!l || !l->Active() || texto.isEmpty())
        return false;
    bool achou = false;
    executaComAviso([&] {
        if (ordemLista == 0) {
            bool ok = false;
            const int n = texto.trimmed().toInt(&ok);
            achou = ok && l->Locate(QStringLiteral("Num_OS"), QVariantList{n});
            return;
        }
        // Position 0 is a placeholder, since the number order has already returned above.
        static const char* const campos[] = {"", "NOME", "TELEFONE1", "Ficha_Entr"};
        achou = l->Locate(QString::fromLatin1(campos[ordemLista]), QVariantList{texto}, loPartialKey);
    });
    return achou;
}

// Copies the client's name and contact into the order being edited and brings the client grid to
// the same client. The second half matters for the save: validaCabecalho takes the code from the
// grid, so a grid left elsewhere would give the order to another client.
bool OrdemServicoLogica::escolheCliente(int codigo)
{
    if (!copiaCliente(codigo, {{QStringLiteral("NOME"), QStringLiteral("Nome_Clifor")},
                               {QStringLiteral("NOM_CONTAT"), QStringLiteral("Contato")}}))
        return false;
    const QVariantList chave{contexto().FilialAtual, codigo};
    // The move is skipped when the grid already stands there, as it does when the choice came from
    // escolheClienteDaGrade.
    if (clientes_->atual() != chave)
        executaComAviso([&] { Clientes().Locate(QStringLiteral("Filial;Cod_Clifor"), chave); });
    return true;
}

// Position 1 orders by name and any other by code. The current client is remembered first and
// found again, so a change of order does not change which client a save would take.
void OrdemServicoLogica::mudaOrdemClientes(int i)
{
    const QVariantList atual = clientes_->atual();
    executaComAviso([&] {
        clientes_->ordena(i == 1 ? EscolhaClienteLogica::Ordem::Nome : EscolhaClienteLogica::Ordem::Codigo);
        if (!atual.isEmpty())
            Clientes().Locate(QStringLiteral("Filial;Cod_Clifor"), atual);
    });
}

// Searches by the grid's present order: as a whole number in code order, as a name otherwise.
bool OrdemServicoLogica::pesquisaCliente(const QString& texto)
{
    if (texto.isEmpty())
        return false;
    bool achou = false;
    if (ordemClientes() == 0) {
        const std::optional<QVariantList> n = chaveInteira(texto);
        if (!n)
            return false;
        executaComAviso([&] {
            // The branch leads the key, as in the grid's code order. Anything short of the end
            // counts as found, so success does not mean that exactly this code exists.
            Clientes().FindNearest({contexto().FilialAtual, n->front()});
            achou = !Clientes().Eof();
        });
    } else {
        executaComAviso([&] { achou = clientes_->buscaNome(texto); });
    }
    return achou;
}

// Takes the grid's row as the order's client, only while the order is being edited. The key is
// branch and code, so element 1 is the code.
bool OrdemServicoLogica::escolheClienteDaGrade()
{
    const QVariantList atual = clientes_->atual();
    if (!editando() || atual.isEmpty())
        return false;
    return escolheCliente(atual[1].toInt());
}

// Loads the past service orders of the client the grid stands on, which need not be the client of
// the current order. Orders of the same day come with the higher number first.
bool OrdemServicoLogica::abreHistorico()
{
    const QVariantList atual = clientes_->atual();
    if (atual.isEmpty())
        return false;
    return executaComAviso([&] {
        nomeHistorico_ = Clientes()[QStringLiteral("NOME")].AsString();
        Historico.Close();
        Historico.SetSQL(QStringLiteral("SELECT Data_Cad, Descr_Equip, Nome_Exec, Serv_Exec, Num_OS FROM OrdSer_C"
                                        " WHERE Filial = :Filial AND Cod_CliFor = :Cliente ORDER BY Data_Cad DESC, Num_OS DESC"));
        Historico.ParamByName(QStringLiteral("Filial"), atual[0]);
        Historico.ParamByName(QStringLiteral("Cliente"), atual[1]);
        Historico.Open();
    });
}

// Moves the client grid to the order's own client as soon as editing starts. Without this,
// validaCabecalho would save the order under whichever client the grid happened to show.
bool OrdemServicoLogica::BotaoAlterarClick()
{
    if (!CabecalhoItensLogica::BotaoAlterarClick())
        return false;
    // The grid stands on the order's client, in code order.
    const int cliente = int(Tabela[QStringLiteral("Cod_CliFor")].AsInteger());
    executaComAviso([&] {
        clientes_->ordena(EscolhaClienteLogica::Ordem::Codigo);
        Clientes().FindKey({contexto().FilialAtual, cliente});
    });
    return true;
}

// Reprices the item being edited from one of the product's ten price lists: lista 3 reads column
// LISTA3 of the current product row. Outside item editing, or without a product, nothing changes.
void OrdemServicoLogica::escolheLista(int lista)
{
    if (!editandoItem() || lista < 1 || lista > 10 || !Produtos() || !Produtos()->Active() || Produtos()->IsEmpty())
        return;
    executaComAviso([&] {
        Itens()[QStringLiteral("Preco_Unit")].SetAsFloat((*Produtos())[QStringLiteral("LISTA%1").arg(lista)].AsFloat());
    });
    if (aoMudarItens)
        aoMudarItens();
}

// ---- the sales order --------------------------------------------------------------

namespace {

// Inserts one row from name and value pairs. Each name is checked against the table catalogue, so
// an unknown column throws before any SQL is sent, and each value is converted by its field's
// type. Names, marks and values grow together in the loop, which keeps every value under its own
// column.
void insere(Banco& b, const QString& tabela, const std::vector<std::pair<QString, QVariant>>& valores)
{
    const DefTabela& def = Catalogo::global().obtem(tabela);
    QStringList campos, marcas;
    QVariantList v;
    for (const auto& [c, x] : valores) {
        const DefCampo* dc = def.campo(c);
        if (!dc)
            throw ErroBanco(QStringLiteral("Campo %1 inexistente em %2").arg(c, tabela));
        campos << b.nomeSql(dc->nome);
        marcas << QStringLiteral("?");
        v << b.paraMotor(x, dc->tipo);
    }
    b.executaPreparada(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(b.nomeSql(tabela), campos.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                       v);
}

// Asks for the choices through two dialogs in turn. An empty result means the user gave up.
std::optional<EscolhaGeracaoPedido> escolhaPadrao(Banco& b, int cliente)
{
    // The carrier and the term first, then the seller: the order the clerk
    // meets them on the screen; giving up either writes nothing.
    EscolhaGeracaoPedido e;
    {
        TfoGeracaoPedido g(b, contexto().FilialAtual);
        if (dialogos().executa(g) != QDialog::Accepted)
            return std::nullopt;
        e.transportador = g.transportador();
        e.vencimento = g.vencimento();
    }
    TfoEscolheVendedor d;
    d.escolheCliente(cliente);
    // The seller comes back through the shared escolhasPedido() state, not through the dialog
    // object. Accepting with no seller chosen leaves 0 there and counts as giving up.
    if (dialogos().executa(d) != QDialog::Accepted || escolhasPedido().VendedorEscolhido == 0)
        return std::nullopt;
    e.vendedor = escolhasPedido().VendedorEscolhido;
    return e;
}

} // namespace

// Generates a sales order from the service order selected in the list and returns its number, or 0
// when nothing was generated. The order of steps matters: questions, then locks, then one
// transaction, so no lock is held while the user is still choosing.
int OrdemServicoLogica::geraPedido()
{
    // An open edit has to be finished first, because this method puts Tabela in edit itself and
    // cancels it on failure, which would discard the user's changes.
    if (editando() || !Tabela.Active())
        return 0;
    // The list's row decides which order is meant, so the table is brought to it before any field
    // is read.
    if (Lista() && !posicionaDaLista())
        return 0;
    if (Tabela.IsEmpty())
        return 0;
    Banco& b = Tabela.banco();
    const int filial = contexto().FilialAtual;
    const int numeroOs = numero();
    const int cliente = int(Tabela[QStringLiteral("Cod_CliFor")].AsInteger());
    const int anterior = int(Tabela[QStringLiteral("Num_Pedido")].AsInteger());
    // Every question before anything is written: a "Sim" to replacing the
    // order deletes nothing until the new one is written with it.
    if (anterior > 0
        && dialogos().confirma(QStringLiteral("Já foi gerado pedido para esta O.Serviço. Queres gerar outro ?")) != Botao::Sim)
        return 0;
    std::optional<EscolhaGeracaoPedido> escolha;
    // An assigned escolheGeracao replaces the standard dialogs. An error and a refusal both end
    // here, before anything is locked or written.
    if (!executaComAviso([&] { escolha = escolheGeracao ? escolheGeracao(cliente) : escolhaPadrao(b, cliente); }) || !escolha)
        return 0;

    // The locks, each with its question, before the transaction.
    Table vendedor(QStringLiteral("Vendedor"), &b);
    bool achou = false;
    if (!executaComAviso([&] {
            // The seller's row in this branch holds the counter that numbers the sales orders, so
            // generation cannot go on without it.
            vendedor.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("Cod_Vende")}, {filial, escolha->vendedor});
            vendedor.Open();
            achou = !vendedor.IsEmpty();
        }))
        return 0;
    if (!achou) {
        dialogos().erro(QStringLiteral("Vendedor não cadastrado nesta filial: nenhum pedido foi gerado."));
        return 0;
    }
    if (!TravaRegistro(vendedor))
        return 0;
    // Releases the seller on every later return. After a successful Post the row is no longer in
    // edit and the guard does nothing.
    auto soltaVendedor = qScopeGuard([&] {
        if (vendedor.State() == dsEdit)
            executaComAviso([&] { vendedor.Cancel(); });
    });
    // If this second lock is refused, the guard above gives back the seller already locked.
    if (!TravaRegistro(Tabela))
        return 0;
    auto soltaOs = qScopeGuard([&] {
        if (Tabela.State() == dsEdit)
            executaComAviso([&] { Tabela.Cancel(); });
    });

    int novo = 0;
    // Any exception inside is shown to the user and makes the result false. tr is local to this
    // block, so it is gone before the recovery below starts.
    const bool feito = executaComAviso([&] {
        QSqlQuery ci = b.executa(QStringLiteral("SELECT ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {filial, cliente});
        const QString estadoCliente = ci.next() ? ci.value(0).toString().trimmed() : QString();
        QSqlQuery fi = b.executa(QStringLiteral("SELECT FIL_ESTADO, FATNATOPER, FATHISTEST FROM Filial WHERE Filial = ?"), {filial});
        QString estadoFilial, natureza;
        int historico = 0;
        if (fi.next()) {
            estadoFilial = fi.value(0).toString().trimmed();
            natureza = fi.value(1).toString().trimmed();
            historico = fi.value(2).toInt();
        }
        QVariantList prazos;
        QSqlQuery vc = b.executa(QStringLiteral("SELECT * FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?"), {filial, escolha->vencimento});
        const bool temVencimento = vc.next();
        // Copies the ten terms of the chosen payment condition; when that condition is not found,
        // all ten are 0.
        for (int k = 1; k <= 10; ++k)
            prazos << (temVencimento ? vc.value(vc.record().indexOf(QStringLiteral("VCT_VENC%1").arg(k))).toInt() : 0);
        QSqlQuery itens = b.executa(
            QStringLiteral("SELECT i.Cod_Reduz, i.Descr_Prod, i.Quantidade, i.Preco_Unit, p.UNID_PAD"
                           "  FROM OrdSer_I i LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz"
                           " WHERE i.Filial = ? AND i.Num_OS = ? ORDER BY i.Num_Item"),
            {filial, numeroOs});
        // The header is dated today, while the items carry the service order's own date.
        const QDate hoje = QDate::currentDate();
        const QDate dataOs = Tabela[QStringLiteral("Data_Cad")].AsDate();

        Transacao tr(b);
        // The replaced order goes inside the same transaction as the new one, items before header.
        // Should a later step fail, the earlier order remains.
        if (anterior > 0) {
            const QVariantList k{filial, anterior, cliente};
            b.executa(QStringLiteral("DELETE FROM Pdcpi WHERE Filial = ? AND SISTEMA = '0' AND Num_Pdcp = ? AND Cod_Clifor = ?"), k);
            b.executa(QStringLiteral("DELETE FROM Pdcps WHERE Filial = ? AND SISTEMA = '0' AND Num_PdCp = ? AND Cod_Clifor = ?"), k);
            // An optional hook told of each completed stage; it runs inside the transaction, so an
            // exception thrown by it stops the generation.
            if (marco)
                marco("pedido-anterior");
        }
        // The next number is the seller's last one plus one: 41 in UltiPedido gives order 42. The
        // lock taken above keeps the number from being handed out twice, and posting inside the
        // transaction means a failed generation does not use it up.
        novo = int(vendedor[QStringLiteral("UltiPedido")].AsInteger()) + 1;
        vendedor[QStringLiteral("UltiPedido")].SetAsInteger(novo);
        vendedor.Post();
        if (marco)
            marco("vendedor");
        // The first digit tells whether client and branch are in the same state, and the branch's
        // stored code follows it. With "102" stored, equal states give 5102 and different ones
        // 6102. A client without a state differs from a branch that has one and gets the 6.
        const int nat = (QString::fromLatin1(estadoCliente == estadoFilial ? "5" : "6") + natureza).toInt();
        std::vector<std::pair<QString, QVariant>> cab = {
            {QStringLiteral("Filial"), filial},       {QStringLiteral("SISTEMA"), QStringLiteral("0")},
            {QStringLiteral("Num_PdCp"), novo},       {QStringLiteral("Cod_Clifor"), cliente},
            {QStringLiteral("Cod_Vend1"), escolha->vendedor}, {QStringLiteral("DT_LANCAM"), hoje},
            {QStringLiteral("DT_EMISSAO"), hoje},     {QStringLiteral("DT_INIENT"), hoje},
            {QStringLiteral("DT_FIMENT"), hoje},      {QStringLiteral("Nat_Oper"), nat},
            {QStringLiteral("Est_Hist"), historico},  {QStringLiteral("Vct_Codigo"), escolha->vencimento},
            {QStringLiteral("Tr_Codigo"), escolha->transportador}, {QStringLiteral("FRT_CIFFOB"), 1},
            {QStringLiteral("SITUACAO"), QStringLiteral("0")}};
        // The tenth column breaks the naming pattern: PRZ_VENC1 to PRZ_VENC9, then PRZ_VEN10.
        for (int k = 1; k <= 10; ++k)
            cab.push_back({k < 10 ? QStringLiteral("PRZ_VENC%1").arg(k) : QStringLiteral("PRZ_VEN10"), prazos[k - 1]});
        Moeda valor;
        std::vector<std::vector<std::pair<QString, QVariant>>> linhas;
        int n = 0;
        // Items are renumbered from 1 in their stored order, so service items 1 and 4 become 1 and
        // 2. The rows are only collected here, because the header, which is inserted first, needs
        // their total.
        while (itens.next()) {
            ++n;
            // Quantity and price pass through Moeda before being multiplied, so the total is built
            // from the same values the item rows store. Items of 2 x 10.50 and 3 x 4.00 add 21.00
            // and 12.00, giving a VLR_PDCP of 33.00.
            const double q = Moeda::deDouble(itens.value(2).toDouble()).paraDouble();
            const double p = Moeda::deDouble(itens.value(3).toDouble()).paraDouble();
            valor += Moeda::deDouble(q * p);
            linhas.push_back({{QStringLiteral("Filial"), filial},
                              {QStringLiteral("SISTEMA"), QStringLiteral("0")},
                              {QStringLiteral("Num_Pdcp"), novo},
                              {QStringLiteral("Cod_Clifor"), cliente},
                              {QStringLiteral("Num_Item"), n},
                              {QStringLiteral("Sequencia"), n},
                              {QStringLiteral("DT_LANCAM"), dataOs},
                              {QStringLiteral("DT_ENTITEM"), dataOs},
                              {QStringLiteral("Cod_Deposi"), 1},
                              {QStringLiteral("Cod_Reduz"), itens.value(0).toInt()},
                              {QStringLiteral("DESCR_PROD"), itens.value(1).toString()},
                              {QStringLiteral("QUANTIDADE"), q},
                              {QStringLiteral("Saldo"), q},
                              {QStringLiteral("QT_ENTREGE"), 0.0},
                              {QStringLiteral("QT_CANCELA"), 0.0},
                              {QStringLiteral("PRECO_UNIT"), p},
                              {QStringLiteral("Unid_Pad"), itens.value(4).toString()}});
        }
        cab.push_back({QStringLiteral("VLR_PDCP"), valor.paraDouble()});
        // A number already in use becomes a readable message. The new exception still leaves the
        // transaction unconfirmed, so the counter and any replaced order stay as they were.
        try {
            insere(b, QStringLiteral("Pdcps"), cab);
        } catch (const ErroChaveDuplicada&) {
            throw ErroBanco(QStringLiteral("Pedido já existe"));
        }
        if (marco)
            marco("cabecalho");
        for (const auto& l : linhas)
            insere(b, QStringLiteral("Pdcpi"), l);
        if (marco)
            marco("itens");
        // The link back to the service order is posted before the confirmation, so order and link
        // are kept together. It is also what triggers the replacement question the next time.
        Tabela[QStringLiteral("Num_Pedido")].SetAsInteger(novo);
        Tabela.Post();
        tr.confirma();
    });
    if (!feito) {
        // Nothing was kept: the rows are read again as stored.
        soltaOs.dismiss();
        // The guard was dismissed because the cancel is done here, ahead of the re-read. If the
        // failure came after Post, Tabela is no longer in edit and just the re-read removes the
        // unsaved Num_Pedido from view.
        executaComAviso([&] {
            if (Tabela.State() == dsEdit)
                Tabela.Cancel();
            reaplicaFiltro();
        });
        atualizaLista();
        return 0;
    }
    // Shows the new order number in the list's Pedido column.
    atualizaLista();
    return novo;
}

} // namespace krav
