/*
 * Builds the item tables of three menu strips: the full invoicing menu, the store menu and the
 * reduced one. Each table is a flat list in which an entry names its parent by id, so the tree
 * exists only in those id strings. The section functions append to one shared vector, usually the
 * sub-menu first and then its items, and chained calls on each entry record the screen, password,
 * right, mode codes and installation lists that apply to it. Nothing is opened or checked here:
 * the entries are data. Each table is built on the first call of its accessor and then returned by
 * reference.
 */
#include "app/itens_menu.h"

#include <algorithm>

namespace krav {

namespace {

// Joins the captions into ids, so a caption must not contain this character itself. The captions
// below use "/" and "-" instead.
const QString Separador = QStringLiteral(">");

// An empty parent gives the bare caption, so a top-level entry's id equals its caption. Below that
// the path grows: "Movimento", then "Movimento>Nota Fiscal", then "Movimento>Nota
// Fiscal>Completo". The path is what keeps this "Completo" apart from the one in "Cupom Fiscal".
QString juntaId(const QString& pai, const QString& legenda)
{
    return pai.isEmpty() ? legenda : pai + Separador + legenda;
}

using namespace instalacoes;

// Screen class names used both for screens an item creates beforehand and for the one it opens.
// Keeping one constant for each stops the two uses from drifting apart.
const QString kMovFatura = QStringLiteral("TfoMovFatura");
const QString MovPedidos = QStringLiteral("TfoMovPedidos");
const QString kCaixa = QStringLiteral("TfoFrenteCaixaCliente");
// The kind, the first value given to modos(); the second is the variant, such as "NFS" or "CFR".
// Passing std::nullopt leaves that one of the two unchanged.
const QString Fat = QStringLiteral("FAT");

// Shared by "Completo" in the full and the reduced strip. An item that needs a different setting
// takes a copy, as "Cupom Fiscal Remoto" does.
const PreparoFatura NotaFiscal{QStringLiteral("Emissão de Nota Fiscal")};

// Items of "Consulta" that "Representantes" repeats with the same action.
const QStringList ConsultasRepresentantes = {
    QStringLiteral("Pedidos por Cliente"),
    QStringLiteral("Produtos / Saldo"),
    QStringLiteral("Total de Pedidos em Aberto por Vendedor / Cliente"),
    QStringLiteral("Vendas por Cliente"),
    QStringLiteral("Vendas por Cliente 2"),
    QStringLiteral("Vendas por Marca"),
};

// Appends the "Cadastros" menu. The local m serves both as the caption of the top-level entry and
// as the parent id of its items; this works because a top-level id is just its caption.
void cadastros(std::vector<ItemMenu>& t)
{
    const QString m = QStringLiteral("Cadastros");
    t.push_back(subMenu({}, m));
    t.push_back(item(m, "Carimbos").abre("TFoCadCarimbo"));
    t.push_back(item(m, "Centros de Custo").abre("TFoCadCentroCusto"));
    // Shown only where the installation number is in the list, here 51. The numbers stay in
    // instalacoes_menu.h, so changing who sees an item needs no edit in this table.
    t.push_back(item(m, "Cheque Presente").abre("TfoCadChequePresente").so(ChequePresente));
    t.push_back(item(m, "Cidades (IBGE)").novoModal("TFoCadMunicipiosIbge"));
    // The class given to abre() is the general case and variante() replaces it for the listed
    // installations: 177 gets TFoCadastroCliForSimples, while an installation such as 1 gets
    // TFoCadastroCliFor.
    t.push_back(item(m, "Clientes / Fornecedores")
                    .comDireito("AcessoCadClientes")
                    .abre("TFoCadastroCliFor")
                    .variante(CadastroCliForSimples, "TFoCadastroCliForSimples"));
    t.push_back(item(m, "CT").abre("TfoCadCT"));
    t.push_back(item(m, "Depósitos").abre("TFoCadDeposito"));
    t.push_back(item(m, "Descontos").comSenha(127).abre("TfoCadDescontos"));
    t.push_back(item(m, "Empresa").abre("TFoCadFilial"));
    t.push_back(item(m, "Endereços").abre("TfoCadEnderecos"));
    t.push_back(item(m, "Estados").abre("TFoCadEstados"));
    t.push_back(item(m, "Fábricas / Lojas"));  // no screen in the system
    t.push_back(item(m, "Feriados").abre("TfoCadFeriados"));
    t.push_back(item(m, "Forma de Pagamento").abre("TFoCadFormaPagamento"));
    t.push_back(item(m, "Grades").abre("TFoCadGrade"));
    t.push_back(item(m, "Grupos").abre("TfoCadGrupo"));
    // Disabled rather than hidden for installations 10, 121 and 126. "Níveis" below uses the same
    // list, so an edit to that list changes both entries.
    t.push_back(item(m, "Históricos").abre("TFoCadHistEst").desabilitaEm(SemHistoricosNiveis));
    t.push_back(item(m, "Metas").abre("TfoCadMetas"));
    t.push_back(item(m, "Metas - Período").abre("TfoCadMetasIII"));
    t.push_back(item(m, "Metas por Grupo").abre("TfoCadMetasNivel4").variante(MetasNivel2, "TfoCadMetasNivel2"));
    t.push_back(item(m, "Metas por Vendedor").abre("TfoCadMetasVend").variante(MetasVorTelunha, "TfoCadMetasVorTelunha"));
    t.push_back(item(m, "Metas por Vendedor e Produto").abre("TfoCadMetaVendedorProduto"));
    t.push_back(item(m, "Natureza de Operação").abre("TFoCadNatuOper"));
    // Must use the same caption as the subMenu() call on the next line, because that call builds
    // its id from it. If only one of them changed, the five levels would name a parent that no
    // entry has.
    const QString niveis = juntaId(m, "Níveis");
    t.push_back(subMenu(m, "Níveis").desabilitaEm(SemHistoricosNiveis));
    // The number goes into both the caption and the class name: n = 3 gives "Nível 3" and
    // TFoCadNivel3. The classes therefore have to exist under exactly this pattern for 1 to 5.
    for (int n = 1; n <= 5; ++n)
        t.push_back(item(niveis, QStringLiteral("Nível %1").arg(n)).abre(QStringLiteral("TFoCadNivel%1").arg(n)));
    t.push_back(item(m, "Países (IBGE)").novoModal("TFoCadPaises"));
    t.push_back(item(m, "Preços").comSenha(141).abre("TfoCadPrecoCli"));
    // Held in a local because the hidden pages are assigned to a plain field instead of through a
    // chained call. The field has to be filled before push_back, which stores a copy; a later
    // change to the local would not reach the table.
    ItemMenu produtos = item(m, "Produtos").comDireito("AcessoCadProdutos").abre("TFoCadProduto");
    produtos.paginasOcultas = {"Principal", "Secundário", "Estatísticos", "Lista de Preço", "Região Fiscal", "Tamanho"};
    t.push_back(produtos);
    t.push_back(item(m, "Telefones").abre("TfoCadTelefones"));
    t.push_back(item(m, "Transportadoras").abre("TFoCadTranspor"));
    t.push_back(item(m, "Vencimentos").abre("TFoCadVencto"));
    t.push_back(item(m, "Vendedores").abre("TFoCadastroVendedores"));
    t.push_back(item(m, "Sair").fecha());
}

// Appends the "Movimento" menu, whose items issue documents. Several items share one screen class
// and differ only in the kind and variant they set, so the mode codes matter as much as the class:
// the invoice and the coupon "Simples" both open the till, with "NFS" and "CFS".
void movimento(std::vector<ItemMenu>& t)
{
    const QString m = QStringLiteral("Movimento");
    t.push_back(subMenu({}, m).comAcao("AbreMovimento"));

    const QString nf = juntaId(m, "Nota Fiscal");
    t.push_back(subMenu(m, "Nota Fiscal"));
    // Carries a right and a password together. The list given to comSenha() limits the question
    // for code 207 to installation 193; elsewhere this item has only its right to satisfy.
    t.push_back(item(nf, "Completo")
                    .comDireito("AcessoEmissaoNotaFiscalFAT")
                    .comSenha(207, NotaCompletaComSenha)
                    .modos(Fat, "NFC")
                    .cria({MovPedidos})
                    .comFatura(NotaFiscal));
    // Both flags are set before the copy goes into the table. The "Simples" item of "Cupom Fiscal"
    // sets operadorCaixa alone, and the remote one sets neither, so the three till entries are not
    // interchangeable.
    ItemMenu simples = item(nf, "Simples").modos(Fat, "NFS").cria({kMovFatura}).abre(kCaixa);
    simples.gaveta = simples.operadorCaixa = true;
    t.push_back(simples);
    // Leaves the kind as it is and sets only the variant. Two screens are created, and the first
    // of them is also the one that opens; the property added below travels with the item as a name
    // and value.
    ItemMenu benef = item(nf, "Simples - Beneficiamento")
                         .modos(std::nullopt, "NFB")
                         .cria({"TfoEscolheNotaSarvi", "TfoMovFaturaSarvi"})
                         .abre("TfoEscolheNotaSarvi");
    benef.propriedades.insert(QStringLiteral("ReabreDados"), 1);
    t.push_back(benef);
    t.push_back(item(nf, "NFe - Nota Fiscal Eletrônica").cria({kMovFatura}).abre("TfoGeraArquivosNFe"));

    // Choosing an item of the sub-menu first loads the printer's rates and
    // prepares the invoice screen for coupons; the items only pick the
    // variant. The load may speak to the printer and show its messages, so
    // it waits until the sub-menu has closed.
    const QString cf = juntaId(m, "Cupom Fiscal");
    t.push_back(subMenu(m, "Cupom Fiscal").comAcao("AbreCupomFiscal").naEscolha());
    t.push_back(item(cf, "Completo").modos(std::nullopt, "CFC").abre(kMovFatura));
    ItemMenu cupomSimples = item(cf, "Simples").modos(std::nullopt, "CFS").cria({kMovFatura}).abre(kCaixa);
    cupomSimples.operadorCaixa = true;
    t.push_back(cupomSimples);

    const QString cfr = juntaId(m, "Cupom Fiscal Remoto");
    t.push_back(subMenu(m, "Cupom Fiscal Remoto"));
    // A copy, because NotaFiscal is shared and constant. Clearing alterar here affects the remote
    // coupon only; the invoice's "Completo" keeps its own setting.
    PreparoFatura remoto = NotaFiscal;
    remoto.alterar = false;
    // Both remote items set the same pair, "FAT" and "CFR". They differ in the route: this one
    // goes through the invoice preparation, the next one opens the till.
    t.push_back(item(cfr, "Completo").modos(Fat, "CFR").comFatura(remoto));
    t.push_back(item(cfr, "Simples").modos(Fat, "CFR").cria({kMovFatura}).abre(kCaixa));

    t.push_back(item(m, "Canhoto Nota Fiscal").abre("TfoMovCanhotoNotaFiscal"));
    // Builds its own preparation in place, since only the title differs in kind from a normal
    // invoice, and asks for both the invoice and the order screen to be created.
    t.push_back(item(m, "Conhecimento de Transporte")
                    .modos(Fat, "CTR")
                    .cria({kMovFatura, MovPedidos})
                    .comFatura({QStringLiteral("Emissão de Conhecimento de Transporte")}));
    t.push_back(item(m, "Contato com Cliente (Telemarketing)").abre("TFoCadContatoCliente"));
    t.push_back(item(m, "Orçamento").abre("TFoCadOrcamento"));
    t.push_back(item(m, "Ordem de Serviço").abre("TFoCadOrdServ"));
    // The order screen sets its own kind "PED" when it shows.
    t.push_back(item(m, "Pedido").cria({kMovFatura}).abre(MovPedidos));
    t.push_back(item(m, "Retorno Condicional/Consulta Vendas").abre("TfoRetornoCondicional"));
    t.push_back(item(m, "Vales").comSenha(198).abre("TFoCadVales"));
}

// Works in two passes: it fills "Consulta", then copies chosen entries of it into
// "Representantes". A class or password changed in the first part therefore reaches both menus,
// but an item appended after the copying loop would appear in "Consulta" alone.
void consulta(std::vector<ItemMenu>& t)
{
    const QString m = QStringLiteral("Consulta");
    t.push_back(subMenu({}, m).comAcao("GuardaConsulta"));
    // guardado(m) ties the item to the guard of "Consulta" in addition to any password of its own,
    // here 84. "Notas Fiscais por Lote", "Notas Fiscais por Ordem de Compra" and "Preços por
    // Cliente / Produto" go without that tie.
    t.push_back(item(m, "Faturamento Diário").comSenha(84).abre("TfoConsFatPeriodo").guardado(m));
    t.push_back(item(m, "Notas Fiscais por Lote").abre("TfoConsNotasPorLote"));
    t.push_back(item(m, "Notas Fiscais por Ordem de Compra").abre("TfoConsultaNotasOrdemCompra"));
    t.push_back(item(m, "Pedidos por Cliente").abre("TfoConsClifor").guardado(m));
    t.push_back(item(m, "Preços por Cliente / Produto").abre("TfoConsPrecoCliente"));
    t.push_back(item(m, "Produtos / Saldo").abre("TfoConsProduto").guardado(m));
    t.push_back(item(m, "Retorno de Beneficiamento").abre("TFoConsRetornoBenef").guardado(m));
    t.push_back(item(m, "Saldo por Deposito").abre("TFoConsSaldosPorDeposito").guardado(m));
    t.push_back(item(m, "Total de Pedidos em Aberto por Vendedor / Cliente")
                    .abre("TfoConsPedidoTotalAbertoVendedor")
                    .guardado(m));
    t.push_back(item(m, "Vendas por Marca").abre("TfoConsPecasVendidas").guardado(m));
    t.push_back(item(m, "Vendas / Compras").comSenha(85).abre("TfoConsVendasCompras").guardado(m));
    t.push_back(item(m, "Vendas por Cliente").abre("TFoConsVendaPorCliente").guardado(m));
    t.push_back(item(m, "Vendas por Cliente 2").abre("TfoConsVendaPorCliente2").guardado(m));

    // "Representantes" opens the same consultations, outside the guard.
    const QString r = QStringLiteral("Representantes");
    // The restriction to installation 86 sits on the sub-menu entry alone; the copied items carry
    // no installation list of their own.
    t.push_back(subMenu({}, r).so(Representantes));
    // The copies are collected apart because appending to t inside the loop over t could
    // reallocate it and invalidate the loop's iterators.
    std::vector<ItemMenu> repetidos;
    for (const ItemMenu& i : t) {
        // By now t also holds the earlier menus, so the parent is tested as well as the caption.
        // The caption must match exactly: renaming an item above without renaming it in
        // ConsultasRepresentantes drops it from this menu with no error.
        if (i.pai != m || !ConsultasRepresentantes.contains(i.legenda))
            continue;
        ItemMenu c = i;
        c.pai = r;
        // The id has to follow the new parent, giving "Representantes>Pedidos por Cliente".
        // Keeping the old one would leave two entries in the table with the id "Consulta>Pedidos
        // por Cliente".
        c.id = juntaId(r, i.legenda);
        c.guardadoPor.clear();
        repetidos.push_back(c);
    }
    // Orders the copies by the list, not by their place in "Consulta": "Vendas por Marca" comes
    // before "Vendas por Cliente" there but is last here. The filter above let only listed
    // captions through, so indexOf() cannot return -1, and the captions are distinct, so no two
    // entries tie.
    std::sort(repetidos.begin(), repetidos.end(), [](const ItemMenu& a, const ItemMenu& b) {
        return ConsultasRepresentantes.indexOf(a.legenda) < ConsultasRepresentantes.indexOf(b.legenda);
    });
    t.insert(t.end(), repetidos.begin(), repetidos.end());
}

// Takes the id of "Relatórios" as rel and builds one branch below it, as do the three functions
// that follow. The guard is put on the sub-menu entry, not repeated on its items.
void relatoriosCadastro(std::vector<ItemMenu>& t, const QString& rel)
{
    const QString m = juntaId(rel, "Cadastro");
    t.push_back(subMenu(rel, "Cadastro").guardado(rel));
    const QString lp = juntaId(m, "Listas de Preço");
    t.push_back(subMenu(m, "Listas de Preço"));
    t.push_back(item(lp, "Avulsa").abre("TfoListaPrecoAvulsa"));
    // Written out as pairs because neither part follows from a counter: there is no "Modelo 4",
    // and the class names vary between the prefixes Tfo and TFo. "Modelo 10" stays outside since
    // it needs a variant.
    const std::pair<const char*, const char*> modelos[] = {
        {"Modelo 1", "TfoListaPreco1"}, {"Modelo 2", "TfoListaPreco2"}, {"Modelo 3", "TfoListaPreco3"},
        {"Modelo 5", "TFoListaPreco5"}, {"Modelo 6", "TfoListaPreco6"}, {"Modelo 7", "TFoListaPreco7"},
        {"Modelo 8", "TfoListaPreco8"}, {"Modelo 9", "TfoListaPreco9"},
    };
    for (const auto& [legenda, classe] : modelos)
        t.push_back(item(lp, legenda).abre(classe));
    // For installations 150 and 160 the variant changes the way of opening as well as the class:
    // the third argument makes it modal. The other variants in these tables give no third
    // argument.
    t.push_back(item(lp, "Modelo 10")
                    .abre("TfoListaPreco10")
                    .variante(ListaPrecosDesVotaga, "TfoListaPrecosDesVotaga", Padrao::Modal));
    t.push_back(item(lp, "Por Cliente").abre("TfoListaPrecoClienteProduto"));
    t.push_back(item(m, "Orçamentos").abre("TfoEmissaoOrcamentos"));
    t.push_back(item(m, "Ordens de Serviço").abre("TFoEmissaoOrdServ"));
    t.push_back(item(m, "Diferença entre Preço de Venda e Custo").abre("TfoRelDiferencaPreco"));
    t.push_back(item(m, "Total de Clientes").abre("TfoRelQuantidadeTotaldeClientes"));
    t.push_back(item(m, "Autorização de Crédito").abre("TfoAutorizacaoCredito"));
}

void relatoriosMovimento(std::vector<ItemMenu>& t, const QString& rel)
{
    const QString m = juntaId(rel, "Movimento");
    // Short name for the value repeated on the rows below. A row that needs the other order writes
    // Titulo::DepoisDaSenha in full, and a row without relatorio(), such as "Emissão de
    // Bloquetos", sets no report title.
    const Titulo R = Titulo::AntesDaSenha;
    t.push_back(subMenu(rel, "Movimento").guardado(rel));
    t.push_back(item(m, "Clientes sem Compra por Vendedor e Cidade").relatorio(R).abre("TfoRelClientesSemCompra"));
    t.push_back(item(m, "Comissões de Balconistas").relatorio(R).abre("TfoRelComissoesBalconistas"));
    t.push_back(item(m, "Curva ABC de Clientes").relatorio(R).abre("TfoRelCurvaABCClientes"));
    t.push_back(item(m, "Curva ABC de Produtos").relatorio(R).abre("TfoRelCurvaABCProdutos"));
    t.push_back(item(m, "CT - Resumido Mensal").relatorio(R).abre("TfoRelCTResumidoMensal"));
    t.push_back(item(m, "Devolução de Beneficiamento").relatorio(R).abre("TfoRelDevolucaoBeneficiamento"));
    t.push_back(item(m, "Duplicatas Pagas por Código da Venda").relatorio(R).abre("TfoAtacadoLiquidada"));
    t.push_back(item(m, "Emissão de Bloquetos").abre("TfoEmiteBoleto"));
    t.push_back(item(m, "Emissão de Duplicatas").abre("TfoEmiteDuplicata"));
    const QString fd = juntaId(m, "Faturamento por Dia");
    t.push_back(subMenu(m, "Faturamento por Dia"));
    t.push_back(item(fd, "Modelo 1 - Total por Dia").relatorio(R).comSenha(92).abre("TfoRelFaturamentoDiario"));
    t.push_back(item(fd, "Modelo 2 - Total por Dia / Histórico")
                    .comSenha(92)
                    .relatorio(Titulo::DepoisDaSenha)
                    .abre("TfoRelFaturamentoDiario2"));
    t.push_back(item(fd, "Modelo 3 - Imprime Duplicatas").abre("TFoRelFaturamentoPorPeriodo"));
    t.push_back(item(m, "Faturamento por Vendedor / Códido de Venda").relatorio(R).comSenha(86).abre("TfoRelVendeCodVenda"));
    // The caption is used three times: for the id, for the sub-menu and as the title text of both
    // items, because "Modelo 1" alone would not say which report it is.
    const QString frete = QStringLiteral("Frete Por Transportadora");
    const QString ft = juntaId(m, frete);
    t.push_back(subMenu(m, frete));
    t.push_back(item(ft, "Modelo 1").relatorio(R, frete).abre("TfoRelFreteporTransportadora"));
    t.push_back(item(ft, "Modelo 2").relatorio(R, frete).abre("TfoRelFreteporTransportadora2"));
    t.push_back(item(m, "Notas por Data de Emissão").relatorio(R).abre("TfoRelNotasFiscaisPorEmissao"));
    t.push_back(item(m, "Notas por Vendedor").relatorio(R).comSenha(91).abre("TFoRelNotasPorVendedor"));
    t.push_back(item(m, "Previsão de Comissão").relatorio(R).comSenha(87).abre("TfoPrevisaodeComissao"));
    t.push_back(item(m, "Rótulos de Amostra").abre("TfoRelRotuloFormula"));
    // The four lists hold 90, 95, 102 with 147, and 131. No number is in two of them, so at most
    // one variant applies and their order does not matter. Keep the lists disjoint when adding an
    // installation.
    t.push_back(item(m, "Rótulos de Embalagens")
                    .abre("TfoEmiteRotulos")
                    .variante(RotulosSarvimol, "TfoEmiteRotulosSarvimol")
                    .variante(RotuloVorTelunha, "TfoEmiteRotuloVorTelunha")
                    .variante(RotuloNebralToscuda, "TfoEmiteRotuloNebralToscuda")
                    .variante(RotuloDornaMistu, "TfoEmiteRotuloDornaMistu"));
    t.push_back(item(m, "Total da Venda por Produto").relatorio(R).comSenha(88).abre("TfoRelTotVendaProduto"));
    t.push_back(item(m, "Venda por Balconista").relatorio(R).abre("TfoRelVendaporBalconista"));
    t.push_back(item(m, "Venda por Cliente").relatorio(R).abre("TfoRelVendaPorCliente"));
    t.push_back(item(m, "Venda por Cliente e Produto").relatorio(R).abre("TfoRelVendaPorClienteProduto"));
    t.push_back(item(m, "Venda por Cliente em 6 Meses").relatorio(R).comSenha(89).abre("TfoRelClientesComVenda"));
    t.push_back(item(m, "Venda por Conceito de Cliente").relatorio(R).abre("TFoRelVendasPorConceito"));
    t.push_back(item(m, "Venda por Grupo em 12 Meses").relatorio(R).comSenha(90).abre("TfoRelVenda12meses"));
    t.push_back(item(m, "Venda por Grupo em 12 Meses - Nível 2 / 3").relatorio(R).comSenha(90).abre("TfoRelVenda12mesesNivel"));
    t.push_back(item(m, "Venda por Nível (12 Meses)").relatorio(R).abre("TfoRelVendaPorNivel"));
}

void relatoriosMovimento2(std::vector<ItemMenu>& t, const QString& rel)
{
    const QString m = juntaId(rel, "Movimento 2");
    const Titulo R = Titulo::AntesDaSenha;
    t.push_back(subMenu(rel, "Movimento 2").guardado(rel));
    t.push_back(item(m, "Devolução do Beneficiamento 2").relatorio(R).abre("TfoRelDevolucaoBeneficiamento2"));
    t.push_back(item(m, "Devolução do Beneficiamento 3").relatorio(R).abre("TfoRelDevolucaoBeneficiamento3"));
    t.push_back(item(m, "Etiquetas de Clientes por Volumes").abre("TfoRelEtiqCliVolumes"));
    t.push_back(item(m, "Médias de Vendas por Vendedor").relatorio(R).comSenha(128).abre("TfoRelMediaVendasVendedor"));
    t.push_back(item(m, "Metas por Vendedor")
                    .relatorio(R)
                    .comSenha(123)
                    .abre("TfoRelMetas")
                    .variante(RelMetasExport, "TfoRelMetasExport"));
    t.push_back(item(m, "Metas por Vendedor Produto").abre("TfoRelMetasVendedorProduto"));
    t.push_back(item(m, "Notas Anuladas").relatorio(R).abre("TfoRelNotasAnuladas"));
    t.push_back(item(m, "Pedidos por Transportador").abre("TfoRelPedPorTransportador"));
    // Two separate lists select the alternatives: installation 8 gets the second class, 7 the
    // third, and the others keep TfoRelProdutosSemVenda.
    t.push_back(item(m, "Produtos sem Venda")
                    .relatorio(R)
                    .abre("TfoRelProdutosSemVenda")
                    .variante(ProdutosSemVenda2, "TfoRelProdutosSemVenda2")
                    .variante(ProdutosSemVenda3, "TfoRelProdutosSemVenda3"));
    t.push_back(item(m, "Resultado Financeiro").comSenha(184).relatorio(Titulo::DepoisDaSenha).abre("TfoRelResultadoFinanceiro"));
    t.push_back(item(m, "Rótulos de Notas Fiscais").abre("TfoEmiteRotulosNotasFiscais"));
    t.push_back(item(m, "Vales em Aberto").relatorio(R).abre("TfoRelValesEmAberto"));
    t.push_back(item(m, "Valor Total de Venda por Tipo de Inscrição").abre("TfoRelVendaPorTipoInscricao"));
    t.push_back(item(m, "Venda / Faturamento / Carteira por Nível 3").relatorio(R).abre("TFoRelVendidoFaturadoCarteiraPorGrupo"));
    t.push_back(item(m, "Venda e Reserva"));  // no screen in the system
    t.push_back(item(m, "Venda em 12 Meses / Média dos 6 e 3 Últimos Meses").relatorio(R).abre("TfoRelVenda12meses2"));
    t.push_back(item(m, "Venda em 12 Meses por Cliente / Produto").relatorio(R).abre("TfoRelVenda12mesesVendedorClienteProduto"));
    t.push_back(item(m, "Vendas por Grupos de Clientes").relatorio(R).abre("TfoRelVendaPorGrupoClientes"));
    t.push_back(item(m, "Venda por Vendedor / Cliente / Produto em 4 Semanas"));  // no screen in the system
    t.push_back(item(m, "Venda Total (À Vista e A Prazo)").relatorio(R).abre("TfoRelTotalVendaVistaPrazo"));
    t.push_back(item(m, "Venda Total (À Vista e A Prazo) por Vendedor").abre("TfoRelTotalVendaVistaPrazoPorVendedor"));
    t.push_back(item(m, "Venda Total por Mês").relatorio(R).abre("TfoRelVendaTotalPorMes"));
    t.push_back(item(m, "Venda Trimestral por Cliente e Vendedor").relatorio(R).abre("TfoRelVdaTrimestralCliVend"));
    t.push_back(item(m, "Vendas e Desconto Médio por Representante").relatorio(R).abre("TFoRelVendaEDescontoMedioPorVendedor"));
    t.push_back(item(m, "Vendas e Desconto por Grupo (Nível 3)").relatorio(R).abre("TFoRelVendaEDescontoMedioPorGrupo"));
    t.push_back(item(m, "Vendas e Metas por Grupo (Nível 2)").relatorio(R).abre("TfoRelVendasMetasNivel2"));
    t.push_back(item(m, "Vendas e Metas por Grupo (Nível 4)").relatorio(R).abre("TfoRelVendasMetasNivel4"));
    t.push_back(item(m, "Vendas e Metas por Grupo (Nível 5)").relatorio(R).abre("TfoRelVendasMetasNivel5"));
    t.push_back(item(m, "Vendas por Região e Cidade").abre("TfoRelVendaRegiaoCidade"));
    t.push_back(item(m, "Última Compra por Cliente").relatorio(R).abre("TfoRelUltimaCompraCliente"));
}

// Differs from the other three report groups: its sub-menu has no guardado(rel), and none of its
// items sets a report title. Items also open in three ways, through abre(), modal() and
// novoModal().
void relatoriosMovimento3(std::vector<ItemMenu>& t, const QString& rel)
{
    const QString m = juntaId(rel, "Movimento 3");
    t.push_back(subMenu(rel, "Movimento 3"));
    t.push_back(item(m, "Clientes com Compra por Período e Loja").abre("TfoRelClientesComComprasPorLoja"));
    t.push_back(item(m, "Comparativo entre Entradas e Saídas").modal("TfoRelComparativoEntSai"));
    t.push_back(item(m, "Movimentação de Produtos em 6 Meses").abre("TfoRelMovProdutos6Meses"));
    t.push_back(item(m, "Relação de Ordens de Serviço").abre("TfoRelOrdensServico"));
    t.push_back(item(m, "Relatório de Movimento de Produtos por Vendedor, Produto e Cliente").abre("TfoRelMovProdPorVendProdCliente"));
    t.push_back(item(m, "Quantidade Vendida em 3 Meses").abre("TfoRelQuantVenda3Meses"));
    t.push_back(item(m, "Valor e Percentual de Venda por Representante").comSenha(159).abre("TFoRelValorPercVendasPorRepres"));
    t.push_back(item(m, "Valores de INSS por Cliente").abre("TfoRelINSSPorCliente"));
    t.push_back(item(m, "Venda Média 3 Meses").abre("TfoRelVendaMedia3meses"));
    t.push_back(item(m, "Venda Total por Dia e Forma de Pagamento").abre("TfoRelVendaTotalPorDiaFormaPgt"));
    t.push_back(item(m, "Venda Total por Vendedor").abre("TfoRelVendaTotalPorVendedor"));
    t.push_back(item(m, "Vendas Abaixo da Margem").comSenha(183).modal("TfoRelVendasAbaixoMargem"));
    t.push_back(item(m, "Vendas e Custo Total  por Cliente").abre("TfoRelVendaDiariaPorCliente"));
    t.push_back(item(m, "Vendas por Cidade").abre("TfoRelVendaTotalPorCidade"));
    t.push_back(item(m, "Vendas por Fornecedor").abre("TfoRelVendasPorFornecedor"));
    t.push_back(item(m, "Vendas por Grupo de Produtos (Nível2)").abre("TfoRelVendasNivel2"));
    t.push_back(item(m, "Vendas por Índice de Produtos").abre("TfoRelVendasPorIndice").so(VendasPorIndice));
    t.push_back(item(m, "Vendas por Ramo de Atividade").abre("TfoRelVendaPorRamoAtividade"));
    t.push_back(item(m, "Vendas por Vendedor / Nível").abre("TfoRelFaturamentoPorVendedorNivel"));
    t.push_back(item(m, "Vendas por Vendedor 2 / Nível").abre("TfoRelVendasPorVendedor2Nivel"));
    t.push_back(item(m, "Vendas por Cliente x Mes/Ano").novoModal("TFoRelFaturamentoClientes_MesAno"));
}

// Passes its own id to the four helpers, which append their branches in calling order, and then
// adds two items directly below "Relatórios". Those two carry no guard of their own.
void relatorios(std::vector<ItemMenu>& t)
{
    const QString m = QStringLiteral("Relatórios");
    t.push_back(subMenu({}, m).comAcao("GuardaRelatorios"));
    relatoriosCadastro(t, m);
    relatoriosMovimento(t, m);
    relatoriosMovimento2(t, m);
    relatoriosMovimento3(t, m);
    t.push_back(item(m, "Recibo").abre("TfoEmiteRecibo"));
    t.push_back(item(m, "Notas com conversão").abre("TfoImprimeNotasConversao").so(NotasConversao));
}

void atualizacao(std::vector<ItemMenu>& t)
{
    const QString m = QStringLiteral("Atualização");
    t.push_back(subMenu({}, m));
    t.push_back(item(m, "Atualizar Saldo de Pedidos").abre("TfoAtualizaSaldoPedido"));
    t.push_back(item(m, "Atualizar Saldo do Beneficiamento").abre("TfoAtualizaSaldoLoteMP"));
    t.push_back(item(m, "Atualizar Situação de Pedidos").abre("TfoCorrigeSituacaoPedido"));
    t.push_back(item(m, "Atualizar Código dos Municípios").abre("TfoAtualizaCodMunicipio"));
}

// Appends "Utilitários", which mixes screens, named actions and entries with neither. Both the
// menu and its "ECF" sub-menu have an action of their own.
void utilitarios(std::vector<ItemMenu>& t)
{
    const QString m = QStringLiteral("Utilitários");
    t.push_back(subMenu({}, m).comAcao("AbreUtilitarios"));
    const QString ecf = juntaId(m, "ECF");
    t.push_back(subMenu(m, "ECF").comAcao("AbreEcf"));
    // The printer commands carry the name of an action instead of a screen class. The name is a
    // plain string, so a misspelling here is not caught when compiling. "Leitura da Memória
    // Fiscal" is the one item of this group that opens a screen.
    t.push_back(item(ecf, "Cadastrar Formas de Pagamento").comAcao("CadastraFormasPagamento"));
    t.push_back(item(ecf, "Cancelar Último Cupom").comAcao("CancelaUltimoCupom"));
    t.push_back(item(ecf, "Fechar Cupom Aberto").comAcao("FechaCupomAberto"));
    t.push_back(item(ecf, "Leitura X").comAcao("LeituraX"));
    t.push_back(item(ecf, "Redução Z").comAcao("ReducaoZ"));
    t.push_back(item(ecf, "Leitura da Memória Fiscal").abre("TfoRelMemoriaFiscal"));
    t.push_back(item(m, "Excluir Venda Incompleta").abre("TfoExcluiVendaIncompleta").so(ExcluirVendaIncompleta));
    t.push_back(item(m, "Parametrização").comSenha(140).abre("TfoParametrizacao"));
    t.push_back(item(m, "Senhas").comSenha(0).abre("TfoCadSenha"));
    t.push_back(item(m, "Gerar Arquivo EDI").abre("TfoGeraArqEDI"));
    t.push_back(item(m, "Gerar Arquivo EDI Klin").abre("TfoGeraArquivoEDIKlin"));
    t.push_back(item(m, "Gerar Arquivo SEI Kodrima").abre("TfoGeraSeiKodrima"));
    t.push_back(item(m, "Gerar Arquivo EDI Uni5").abre("TfoGeraArquivoNotasEDIUni5"));
    t.push_back(item(m, "Gerar arquivo SNGPC").abre("TfoGeraArquivoSNGPC"));
    t.push_back(item(m, "Pesquisar Produtos").abre("TfoPesquisaProdutos"));
    // Needs two things at once: installation 167 and password 189. The store strip repeats the
    // entry with the same conditions, so a change here usually belongs there too.
    t.push_back(item(m, "Promoções").comSenha(189).abre("TfoCadPromocoes").so(Promocoes));
    t.push_back(item(m, "Transferência de Caixa").abre("TfoTransferenciaCaixa"));
    t.push_back(item(m, "Reajuste de Preços por Cliente").abre("TfoReajustePrecoPorCliente"));
    t.push_back(item(m, "Consultar Liberações").comSenha(164).abre("TfoConsultaLiberacoes"));
    // With code 0 set to ask for a user, the prompt itself switches the user.
    t.push_back(item(m, "Trocar Usuário").comSenha(0));
    // User groups and their rights are kept by the outside launcher.
    t.push_back(item(m, "Atualizar Permissões"));
    t.push_back(item(m, "Grupos de Usuários"));
    t.push_back(item(m, "Permissões de Grupos de Usuários"));
    t.push_back(item(m, "Consultar Log do Sistema").novoModal("TFoConsultaLogSistema"));
    // Has both a password and a right, and the flag puts the password first. "Completo" under
    // "Nota Fiscal" also has both but leaves the flag untouched.
    ItemMenu usuarios = item(m, "Usuários").comSenha(0).comDireito("AcessoCadUsu").novo("TfoCadUsuarios");
    usuarios.senhaAntesDoDireito = true;
    t.push_back(usuarios);
}

} // namespace

// Fills in just the id, the parent and the caption; everything else keeps the defaults of ItemMenu
// until the chained calls add to it. An entry pushed straight from here, such as "Venda e
// Reserva", therefore has no screen.
ItemMenu item(const QString& pai, const QString& legenda)
{
    ItemMenu i;
    i.id = juntaId(pai, legenda);
    i.pai = pai;
    i.legenda = legenda;
    return i;
}

// Goes through item() so that sub-menus and items form their ids by the same rule, which lets an
// item find its parent by comparing strings.
ItemMenu subMenu(const QString& pai, const QString& legenda)
{
    ItemMenu i = item(pai, legenda);
    i.padrao = Padrao::SubMenu;
    return i;
}

// Removes the "&" that marks a menu's shortcut letter, then puts the text in capitals and
// parentheses: "&Venda por Cliente" becomes "(VENDA POR CLIENTE)". It works on a copy because
// remove() changes the string in place. An empty caption gives "()".
QString tituloRelatorio(const QString& legenda)
{
    QString texto = legenda;
    texto.remove(QLatin1Char('&'));
    return QLatin1Char('(') + texto.toUpper() + QLatin1Char(')');
}

// The order of the calls is the order of the top-level entries. The table is built on the first
// call, not at program start, because it reads string constants and installation lists that are
// themselves initialised at start-up; a call from another static initialiser could find them still
// empty. The reference stays valid while the program runs.
const std::vector<ItemMenu>& itensMenuFatura()
{
    static const std::vector<ItemMenu> itens = [] {
        std::vector<ItemMenu> t;
        cadastros(t);
        movimento(t);
        consulta(t);
        relatorios(t);
        atualizacao(t);
        utilitarios(t);
        return t;
    }();
    return itens;
}

// A separate, shorter table, not a filtered view of the full one, so changes there do not carry
// over. Some ids exist in both, for example "Movimento>Nota Fiscal>Simples", so an id identifies
// an entry only within its own strip.
const std::vector<ItemMenu>& itensMenuFatLojas()
{
    static const std::vector<ItemMenu> itens = [] {
        std::vector<ItemMenu> t;
        const QString mov = QStringLiteral("Movimento");
        // Opening "Movimento" creates the invoice screen the till relies on.
        t.push_back(subMenu({}, mov).comAcao("AbreMovimentoLojas"));
        t.push_back(item(mov, "Cupom Fiscal Remoto").modos(Fat, "CFR").abre(kCaixa));
        const QString nf = juntaId(mov, "Nota Fiscal");
        t.push_back(subMenu(mov, "Nota Fiscal"));
        // Unlike the same item of the full strip, it lists no screen to create and sets neither
        // gaveta nor operadorCaixa.
        t.push_back(item(nf, "Simples").modos(Fat, "NFS").abre(kCaixa));
        t.push_back(item(mov, "Retorno Condicional/Consulta Vendas").abre("TfoRetornoCondicional"));
        t.push_back(item(mov, "Sair").fecha());

        const QString rel = QStringLiteral("Relatórios");
        const QString cad = juntaId(rel, "Cadastro");
        t.push_back(subMenu({}, rel));
        t.push_back(subMenu(rel, "Cadastro"));
        t.push_back(item(cad, "Autorização de Crédito").abre("TfoAutorizacaoCredito"));
        t.push_back(item(rel, "Curva ABC Produtos").abre("TfoRelCurvaABCProdutos").ocultaEm(LojasSemCurvaAbcParametrizacao));

        const QString ut = QStringLiteral("Utilitários");
        t.push_back(subMenu({}, ut));
        t.push_back(item(ut, "Excluir Venda Incompleta").abre("TfoExcluiVendaIncompleta").so(ExcluirVendaIncompleta));
        // Hidden for installation 167 together with "Curva ABC Produtos", while "Promoções" below
        // is shown only there. With the store strip meant for 51 and 167, installation 51 gets
        // these two and "Excluir Venda Incompleta", and 167 gets "Promoções" instead.
        t.push_back(item(ut, "Parametrização").comSenha(140).abre("TfoParametrizacao").ocultaEm(LojasSemCurvaAbcParametrizacao));
        t.push_back(item(ut, "Promoções").comSenha(189).abre("TfoCadPromocoes").so(Promocoes));
        t.push_back(item(ut, "Transferência de Caixa").abre("TfoTransferenciaCaixa"));
        t.push_back(item(ut, "Trocar Usuário").comSenha(0));
        return t;
    }();
    return itens;
}

// The smallest strip: one sub-menu with two ways to issue an invoice, and the exit. No entry has a
// password, a right or an installation list.
const std::vector<ItemMenu>& itensMenuFatRulbem()
{
    static const std::vector<ItemMenu> itens = [] {
        std::vector<ItemMenu> t;
        const QString mov = QStringLiteral("Movimento");
        const QString nf = juntaId(mov, "Nota Fiscal");
        t.push_back(subMenu({}, mov));
        t.push_back(subMenu(mov, "Nota Fiscal"));
        // Only the kind: the variant stays as the last strip of the run set it.
        t.push_back(item(nf, "Completo").modos(Fat, std::nullopt).comFatura(NotaFiscal));
        t.push_back(item(nf, "Simples").modos(Fat, std::nullopt).abre(kCaixa));
        t.push_back(item(mov, "Sair").fecha());
        return t;
    }();
    return itens;
}

} // namespace krav
