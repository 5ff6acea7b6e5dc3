/*
 * Configures the header-and-items frame as a contact log and adds the client list that steers it.
 * The seller checked in okVendedor filters Clientes, the row that list stands on sets cliente_,
 * and the lambdas built in comCliente hand cliente_ to the frame as part of the key. So a seller
 * comes first, then a client, then that client's contacts. The agenda at the end does not use this
 * state: it reads the contacts straight from the database and prints them grouped by seller.
 */
#include "orders/orcamentos/contato_cliente.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/listagem_texto.h"
#include "print/motor_impressao.h"
#include "ui/campo_dados.h"

namespace krav {

namespace {

// The cast is unchecked, so a configuration whose callbacks use it may only drive a
// ContatoClienteLogica.
ContatoClienteLogica& contatos(CabecalhoItensLogica& l) { return static_cast<ContatoClienteLogica&>(l); }

} // namespace

ConfigCabecalhoItens configContatoCliente()
{
    ConfigCabecalhoItens c;
    ConfigCadastro& h = c.cabecalho;
    h.classe = QStringLiteral("TFoCadContatoCliente");
    h.nomeForm = QStringLiteral("FoCadContatoCliente");
    h.titulo = QStringLiteral("Cadastro de Cotatos com Clientes");
    h.tabela = QStringLiteral("Contatos");
    h.campoCodigo = QStringLiteral("NumContato");
    // These names pair by position with the values comCliente returns in valoresMestre: Filial
    // gets FilialContatos and Cod_CliFor the current client.
    h.camposMestre = QStringLiteral("Filial;Cod_CliFor");
    h.campoFoco = QStringLiteral("Comprador");
    h.perguntaExcluir = QStringLiteral("Confirma exclusão do registro");
    h.enterProximoControle = true;
    h.tituloLista = QStringLiteral("Contatos");
    h.paginas = {{QStringLiteral("Contato"), {}}};
    auto& cs = h.campos;
    {
        auto& e = acrescentaCampo(cs, "NumContato", "EdNumContato", "Nº Contato");
        e.somenteLeitura = true;
        e.posicaoGrade = 0;
    }
    acrescentaCampo(cs, "Comprador", "EdComprador", "Comprador").posicaoGrade = 1;
    {
        auto& e = acrescentaCampo(cs, "DataContato", "EdDataContato", "Data");
        e.tipo = TipoControle::Data;
        e.tituloGrade = QStringLiteral("Data Contato");
        e.posicaoGrade = 2;
    }
    {
        auto& e = acrescentaCampo(cs, "ProxContato", "EdProxContato", "Próximo Contato");
        e.tipo = TipoControle::Data;
        e.tituloGrade = QStringLiteral("Próx.Contato");
        e.posicaoGrade = 3;
    }
    {
        auto& e = acrescentaCampo(cs, "Observacoes", "MeObservacoes", "Observações");
        e.tipo = TipoControle::Memo;
        e.buffer = true; // a memo is written by the save
    }

    c.campoNumero = QStringLiteral("NumContato");
    c.filialFixa = FilialContatos;
    // Contacts are numbered per client, so a number alone does not identify one. The client joins
    // the key here, with its value from valoresExtra, and the items link to their header by the
    // same three fields.
    c.camposExtra = {QStringLiteral("Cod_CliFor")};
    c.itens.tabela = QStringLiteral("ContatIt");
    c.itens.camposMestre = {QStringLiteral("Filial"), QStringLiteral("Cod_CliFor"), QStringLiteral("NumContato")};
    c.itens.campoOrdinal = QStringLiteral("NumItem");
    c.perguntaExcluirItem = QStringLiteral("Confirma exclusão do registro");
    c.expressaoTotal.clear(); // a contact's items have no total
    c.colunasItens = {{QStringLiteral("NumItem"), QStringLiteral("Item")},
                      {QStringLiteral("Cod_Reduz"), QStringLiteral("Código")},
                      {QStringLiteral("Descricao"), QStringLiteral("Descrição")}};
    c.camposItem = {{QStringLiteral("Observacoes"), QStringLiteral("Observações")}};
    c.memosItem = {QStringLiteral("Observacoes")};
    c.edicaoSobLista = true;
    c.itensAoNavegar = true;
    c.tabelaProdutos = QStringLiteral("Estproma");
    c.ordensProduto = ordensProduto(QStringLiteral("Código"), QStringLiteral("Descrição"));
    c.colunasProduto = {{QStringLiteral("Cod_Reduz"), QStringLiteral("Código")}, {QStringLiteral("NOME1"), QStringLiteral("Descrição")}};
    c.ordemProdutoPeloTitulo = true;
    c.preencheAoGravar = true;
    // The item gets its own copy of the product's code and name. The name is cut to fit: of a
    // 60-character NOME1 the first 45 characters are kept.
    c.preencheItem = [](CabecalhoItensLogica&, Table& i, Table& p) {
        i[QStringLiteral("Cod_Reduz")].SetValue(p[QStringLiteral("Cod_Reduz")].Value());
        i[QStringLiteral("Descricao")].SetAsString(p[QStringLiteral("NOME1")].AsString().left(45));
    };
    // A new contact stores the seller chosen in the panel at that moment. The agenda groups by
    // this field, not by the client's COD_VEND1.
    c.novoCabecalho = [](CabecalhoItensLogica& l, Table& t) {
        t[QStringLiteral("Cod_Vend")].SetAsInteger(contatos(l).vendedor);
    };
    return c;
}

namespace {

// The lambdas read cliente() when they are called, so a change of client needs no new
// configuration. The pointer is taken while the base class is still being constructed, so they
// must not run before the object is complete.
ConfigCabecalhoItens comCliente(ContatoClienteLogica* self)
{
    ConfigCabecalhoItens c = configContatoCliente();
    c.valoresExtra = [self] { return QVariantList{self->cliente()}; };
    c.cabecalho.valoresMestre = [self] { return QVariantList{FilialContatos, self->cliente()}; };
    return c;
}

} // namespace

ContatoClienteLogica::ContatoClienteLogica(Banco* banco)
    : CabecalhoItensLogica(comCliente(this), banco), Clientes(banco)
{
}

ContatoClienteLogica::~ContatoClienteLogica() = default;

bool ContatoClienteLogica::FormShow()
{
    // The tables must be in place before the base FormShow runs; a failure here stops the opening.
    if (!executaComAviso([&] { garanteTabelasOrcamentos(Tabela.banco()); }))
        return false;
    return CabecalhoItensLogica::FormShow();
}

bool ContatoClienteLogica::okVendedor()
{
    // The list of a seller needs the seller: without one nothing is listed.
    if (vendedor <= 0) {
        dialogos().erro(QStringLiteral("O Vendedor deve ser informado!"));
        return false;
    }
    // Both lists go back to their first order for the seller. The field is set directly because
    // mudaOrdemClientes would run the client query an extra time.
    ordemClientes = 0;
    mudaOrdemProduto(0);
    AtualizaClientesContato();
    return true;
}

void ContatoClienteLogica::AtualizaClientesContato()
{
    // Indexed by ordemClientes, which must stay within 0 to 2. The clause is joined to the SQL as
    // text because a column to sort by cannot be a bound parameter.
    static const char* const ordens[] = {"ORDER BY COD_CLIFOR", "ORDER BY NOME", "ORDER BY CIDADE"};
    executaComAviso([&] {
        Clientes.Close();
        QString sql = QStringLiteral("SELECT FILIAL, COD_CLIFOR, NOME, CIDADE"
                                     "  FROM CLIFOR"
                                     " WHERE FILIAL = :P-FIL"
                                     "   AND SISTEMA = :P-SIS"
                                     "   AND COD_VEND1 = :P-VEN");
        if (somenteComContatos)
            sql += QStringLiteral(" AND COD_CLIFOR IN (SELECT DISTINCT COD_CLIFOR"
                                  " FROM CONTATOS"
                                  " WHERE FILIAL = :P-FIL2)");
        sql += QLatin1Char(' ') + QString::fromLatin1(ordens[ordemClientes]);
        Clientes.SetSQL(sql);
        Clientes.ParamByName(QStringLiteral("P-FIL"), FilialContatos);
        Clientes.ParamByName(QStringLiteral("P-SIS"), QStringLiteral("0"));
        Clientes.ParamByName(QStringLiteral("P-VEN"), vendedor);
        // P-FIL2 is in the SQL only with the subquery, so it is bound under the same condition.
        if (somenteComContatos)
            Clientes.ParamByName(QStringLiteral("P-FIL2"), FilialContatos);
        Clientes.Open();
    });
    // Runs even if the query failed: a closed or empty list gives client 0, so outside an edit the
    // former client does not stay current.
    escolheCliente();
}

void ContatoClienteLogica::mudaOrdemClientes(int i)
{
    // A value such as 3 would index past the three ORDER BY clauses, so it is ignored and the list
    // stays as it was.
    if (i < 0 || i > 2)
        return;
    ordemClientes = i;
    AtualizaClientesContato();
}

bool ContatoClienteLogica::pesquisaCliente(const QString& texto)
{
    if (!Clientes.Active() || texto.isEmpty())
        return false;
    bool achou = false;
    // The column searched follows the list order: 0 looks in the code, 1 in NOME, 2 in CIDADE. The
    // same text can thus match in one order and not in another.
    if (ordemClientes == 0) {
        const std::optional<QVariantList> n = chaveInteira(texto);
        if (!n)
            return false;
        executaComAviso([&] { achou = Clientes.Locate(QStringLiteral("COD_CLIFOR"), *n); });
    } else
        executaComAviso([&] {
            achou = Clientes.Locate(ordemClientes == 1 ? QStringLiteral("NOME") : QStringLiteral("CIDADE"), QVariantList{texto}, loBoth);
        });
    if (achou)
        escolheCliente();
    return achou;
}

bool ContatoClienteLogica::escolheCliente()
{
    // The record being edited belongs to the current client, so the key must not change under it.
    if (editando())
        return false;
    // Zero stands for no client. The field is set before the filter is applied again, because
    // valoresMestre reads it.
    cliente_ = (!Clientes.Active() || Clientes.IsEmpty()) ? 0 : int(Clientes[QStringLiteral("COD_CLIFOR")].AsInteger());
    executaComAviso([&] { reaplicaFiltro(); });
    // The reload moves no row: the fields under the list follow it here.
    CarregaCamposTela();
    return cliente_ > 0;
}

// ---- the agenda -----------------------------------------------------------------------

void escreveAgendaContatos(MotorImpressao& m, Banco& b, const QDate& dia)
{
    garanteTabelasOrcamentos(b);
    // The left joins keep contacts whose client or seller row is missing. Sorting by seller first
    // lets a single pass start a page at each change of seller. A contact with a null ProxContato
    // fails the comparison and is not listed.
    const QString sql = QStringLiteral(
        "SELECT c.ProxContato, c.DataContato, c.Cod_Vend, cl.NOME, cl.TELEFONE1, v.NOME_VENDE"
        "  FROM Contatos c"
        "  LEFT JOIN Clifor cl ON cl.Filial = c.Filial AND cl.Cod_Clifor = c.Cod_CliFor"
        "  LEFT JOIN Vendedor v ON v.Filial = c.Filial AND v.Cod_Vende = c.Cod_Vend"
        " WHERE c.ProxContato >= ?"
        " ORDER BY c.Cod_Vend, c.ProxContato");
    const QString titulo = QStringLiteral("AGENDA DE CONTATOS COM CLIENTES APARTIR DE: ") + DateToStr(dia);
    bool algum = false;
    int anterior = 0;
    // Forces a heading before the first row: the increment gives 100, which exceeds
    // LinhasPorPagina - 4 for pages of up to 103 lines.
    m.LinhaAtual = 99;
    ConsultaLinhas(b, sql, {b.paraMotor(dia, TipoCampo::Date)}, [&](const LinhaConsulta& q) {
        const int vendedor = int(q.inteiro(2));
        // A heading names one seller, so a change of seller forces a new page in the same way.
        if (algum && vendedor != anterior)
            m.LinhaAtual = 99;
        algum = true;
        anterior = vendedor;
        ++m.LinhaAtual;
        // Keeps the last four lines free. With 66 lines per page, row 62 still prints and row 63
        // opens a new page.
        if (m.LinhaAtual > m.LinhasPorPagina - 4) {
            m.NovaPaginaRelatorio(titulo, QString());
            ++m.LinhaAtual;
            m.ImprimeTextoPosicao(m.LinhaAtual, 5, QStringLiteral("Contatar"));
            m.ImprimeTextoPosicao(m.LinhaAtual, 16, QStringLiteral("Cliente"));
            m.ImprimeTextoPosicao(m.LinhaAtual, 55, QStringLiteral("Fone"));
            m.ImprimeTextoPosicao(m.LinhaAtual, 71, QStringLiteral("Contatado"));
            m.ImprimeTextoPosicao(++m.LinhaAtual, 1, QString(80, QLatin1Char('-')));
            m.ImprimeTextoPosicao(++m.LinhaAtual, 1, QStringLiteral("Vendedor: ") + q.texto(5).trimmed());
            // Steps below the seller's name, so that the contact that caused the break is not
            // printed over it.
            ++m.LinhaAtual;
        }
        const int r = m.LinhaAtual;
        m.ImprimeTextoPosicao(r, 5, DateToStr(q.data(0)));
        m.ImprimeTextoPosicao(r, 16, q.texto(3).trimmed());
        m.ImprimeTextoPosicao(r, 55, q.texto(4).trimmed());
        m.ImprimeTextoPosicao(r, 71, DateToStr(q.data(1)));
    });
    // The loop changes pages only when another row arrives, so the last page is handled here.
    m.ImprimePagina();
}

bool ImprimeAgendaContatos(MotorImpressao& m, Banco& b, const QDate& dia)
{
    ConfigListagem c;
    c.largura = 80;
    c.codigoCompactacao = MotorImpressao::Normal;
    c.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    // The lambda holds b and dia by reference, so it must not be kept beyond this call.
    c.paginas = [&](MotorImpressao& mo) { escreveAgendaContatos(mo, b, dia); };
    return ExecutaListagem(m, c, {});
}

} // namespace krav
