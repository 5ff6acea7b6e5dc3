/*
 * Gathers what makes the order screen differ between installations and branches. Some answers come
 * from stored parameters, others from tables fixed in the code and chosen by installation number,
 * purchase or sale, and branch name. The functions do not depend on a call order; the one state
 * they keep is the constant rule table, which EstadoTelaPedidosDe applies to a fresh screen state.
 * CompletaDescricoesPrazos is the one that writes: it fills blank payment term descriptions in a
 * single transaction.
 */
#include "orders/configuracao_pedidos.h"

#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <algorithm>
#include <vector>

namespace krav {

ParametrosTelaPedidos LeParametrosTelaPedidos(Banco& b, int filial)
{
    // The parameter readers take the branch as text, so it is converted once for the four reads.
    const QString f = QString::number(filial);
    ParametrosTelaPedidos p;
    p.ExibeOpcoesComplexasFiltroPedido = LeParametroBooleano(b, f, QStringLiteral("ExibeOpcoesComplexasFiltroPedido"));
    p.SomaDescriProdDescriItemPedidoQuandoM3 =
        LeParametroBooleano(b, f, QStringLiteral("SomaDescriProdDescriItemPedidoQuandoM3"));
    p.ObrigaSelecaoHistPedido = LeParametroBooleano(b, f, QStringLiteral("ObrigaSelecaoHistPedido"));
    // Brought to the form OrdemPesquisaProdutos compares in: " nome " becomes "NOME". That
    // function does the same to its argument, so it also accepts the raw text.
    p.OrdemItensPesquisaPedidos = LeParametroTexto(b, f, QStringLiteral("OrdemItensPesquisaPedidos")).trimmed().toUpper();
    return p;
}

OrdemTabulacao OrdemCamposItensPedido()
{
    // Each entry is a control's name and its label, parted by a semicolon. The doubled backslash
    // is C++ escaping: the label holds a single one. The item fields and the header fields have
    // separate ini files, so one sequence does not disturb the other.
    return OrdemTabulacao(
        QStringLiteral("CfgTabOrder_ItensPedido.ini"),
        {QStringLiteral("Dbe_Itens_Desc;Descrição do Item"), QStringLiteral("Dbe_Itens_Quantidade;Quantidade do Item"),
         QStringLiteral("Dbe_Itens_Preco;Preço Unitario do Item"), QStringLiteral("Dbe_Itens_Formula;ST\\Formula do Item"),
         QStringLiteral("btnGravarItens;Botão Gravar do Item"), QStringLiteral("Parar Aqui...;Parar Aqui..."),
         QStringLiteral("Dbe_Itens_Desc2;Descrição 2 do Item"), QStringLiteral("Dbe_Itens_Quantidade2;Quantidade 2 do Item"),
         QStringLiteral("Dbe_Itens_UnidPad;Unidade Padrão do Item"),
         QStringLiteral("Dbe_Itens_UnidPad2;Unidade Padrão 2 do Item"),
         QStringLiteral("Dbe_Itens_FabricaLinha;Fabrica\\Linha do Item"),
         QStringLiteral("Dbe_Itens_TipoDesconto;Tipo de Desconto do Item"),
         QStringLiteral("Dbe_Itens_ValorDesconto;Valor Desconto do Item"),
         QStringLiteral("Dbe_Itens_Acrescimo;Valor Acrescimo do Item"),
         QStringLiteral("Dbe_Itens_PercCom1;Percentual de Comissao 1 do Item"),
         QStringLiteral("Dbe_Itens_PercCom2;Percentual de Comissao 2 do Item"),
         QStringLiteral("Dbe_Itens_CodVenda;Codigo da Venda do Item"),
         QStringLiteral("Dbe_Itens_DataUltimaAtualizacao;Data Ultima Atualização do Item"),
         QStringLiteral("Dbe_Itens_Obervacoes;Observacao do Item"),
         QStringLiteral("Dbe_Itens_DataEntregaInicial;Data Entrega Inicial do Item"),
         QStringLiteral("Dbe_Itens_DataEntregaFinal;Data Entrega Final do Item"),
         QStringLiteral("Dbe_Itens_HoraEntrega;Hora Entrega do Item"), QStringLiteral("Dbe_Itens_Lote;Lote do Item"),
         QStringLiteral("Dbe_Itens_Largura;Largura do Item"), QStringLiteral("Dbe_Itens_Comprimento;Comprimento do Item")});
}

OrdemTabulacao OrdemCamposCabecalhoPedido()
{
    return OrdemTabulacao(
        QStringLiteral("CfgTabOrder_CABPedido.ini"),
        {QStringLiteral("Dbl_Vendedor;Vendedor\\Representante"), QStringLiteral("DblBalconista;Balconista"),
         QStringLiteral("DblTransportadora;Transportadora"), QStringLiteral("DbeDataEmissao;Data de Emissão"),
         QStringLiteral("DbeHoraEmi;Hora Emissão"), QStringLiteral("Parar Aqui...;Parar Aqui..."),
         QStringLiteral("DblEndEntrega;Endereço de Entrega"), QStringLiteral("DblMotorista;Motorista"),
         QStringLiteral("DbeDataEntregaInicial;Data de Entrega Inicial"),
         QStringLiteral("DbeDataEntregaFinal;Data de Entrega Final"), QStringLiteral("DbeAFC_OC;Afc / Oc"),
         QStringLiteral("DbeVolumes;Volumes"), QStringLiteral("DbeDespFinanc;Despesas Financeiras"),
         QStringLiteral("DBLCBoxVenc;Prazo de Vencimento"), QStringLiteral("DblAtelier;Atelier"),
         QStringLiteral("DbeObserv1;Observações 1"), QStringLiteral("DbeObserv2;Observações 2"),
         QStringLiteral("DbeHoraEntrega;Hora Entrega"), QStringLiteral("DbePedRepresentante;Pedido Representante"),
         QStringLiteral("DblBanco;Banco"), QStringLiteral("DblTipoPedido;Tipo de Pedido")});
}

// Joins the days with slashes: 30, 60, 90 gives "30/60/90". The first place is always written, as
// "00" when it is missing or below 1, so an empty list gives "00" and 0, 30 gives "00/30".
QString DescricaoPrazo(const QList<int>& dias)
{
    QString d = dias.value(0) < 1 ? QStringLiteral("00") : QString::number(dias.value(0));
    // A later place at zero or below is skipped and does not end the list: 30, 0, 60 gives
    // "30/60". At most ten places are read, as many as the term's columns.
    for (int i = 1; i < dias.size() && i < 10; ++i)
        if (dias[i] > 0)
            d += QLatin1Char('/') + QString::number(dias[i]);
    return d;
}

int CompletaDescricoesPrazos(Banco& b, int filial)
{
    b.garanteTabela(QStringLiteral("Vencto"));
    QStringList colunas;
    // The ten columns follow the code in the select, so VCT_VENC1 to VCT_VENC10 are found at
    // positions 1 to 10 of the row.
    for (int i = 1; i <= 10; ++i)
        colunas << QStringLiteral("VCT_VENC%1").arg(i);
    // The descriptions are gathered first and written afterwards, so no update runs while the
    // select is still being read.
    std::vector<std::pair<int, QString>> novas;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Vct_Codigo, %1 FROM Vencto WHERE Filial = ? AND (Descricao IS NULL OR "
                                  "TRIM(Descricao) = '') ORDER BY Vct_Codigo")
                       .arg(colunas.join(QStringLiteral(", "))),
                   {filial}, [&](const LinhaConsulta& l) {
                       QList<int> dias;
                       for (int i = 1; i <= 10; ++i)
                           dias << int(l.inteiro(i));
                       novas.emplace_back(int(l.inteiro(0)), DescricaoPrazo(dias));
                   });
    // With nothing blank no transaction is opened, so calling this again after a complete pass
    // costs one read.
    if (novas.empty())
        return 0;
    const bool ok = GravaCadeia(
        b,
        [&](Transacao&) {
            // The blank test is repeated in the update: a description another station filled in
            // after the read is kept.
            for (const auto& [codigo, descricao] : novas)
                b.executa(QStringLiteral("UPDATE Vencto SET Descricao = ? WHERE Filial = ? AND Vct_Codigo = ? AND "
                                         "(Descricao IS NULL OR TRIM(Descricao) = '')"),
                          {descricao, filial, codigo});
        },
        {});
    // Counts the blank terms found by the read. Zero stands both for nothing to do and for a
    // transaction that was not written.
    return ok ? int(novas.size()) : 0;
}

// An installation with its own list returns it directly; a case that leaves by break falls to the
// standard list at the end, as an unlisted number does.
QStringList TiposPedido(int instalacao, bool compra, const QString& nomeFilial)
{
    const QStringList padrao = {QStringLiteral("CIF"),     QStringLiteral("CON"),   QStringLiteral("ORCAMENTO"),
                                QStringLiteral("OUTROS"),  QStringLiteral("RESERVA"), QStringLiteral("VAL"),
                                QStringLiteral("AMOSTRA")};
    switch (instalacao) {
    case 8:
        // Just purchases differ here; a sale at this installation gets the standard list.
        if (compra)
            return {QStringLiteral("REVENDA"), QStringLiteral("CONSUMO")};
        break;
    case 82:
        return {QStringLiteral("VENDA"), QStringLiteral("INTERNO"), QStringLiteral("AMOSTRA"),
                QStringLiteral("*VENDA AMOSTRA")};
    case 95:
        if (compra)
            return {QStringLiteral("ORDEM COMPRA"), QStringLiteral("ORCAMENTO")};
        // Looked at after the purchase test, so a purchase at such a branch still gets the two
        // purchase types. The name is upper-cased first, so its case does not matter.
        if (nomeFilial.toUpper().contains(QLatin1String("GUNRIVAS")))
            return {QStringLiteral("PEDIDO"), QStringLiteral("AMOSTRA")};
        break;
    case 131:
        if (compra)
            return {QStringLiteral("ORDEM COMPRA"), QStringLiteral("ORCAMENTO")};
        break;
    case 150:
        // The other way round from the cases above: sales have their own list and purchases take
        // the standard one.
        if (!compra)
            return {QStringLiteral("COZINHA"), QStringLiteral("ESPECIAL"), QStringLiteral("TELE ENTREGA"),
                    QStringLiteral("OUTROS")};
        break;
    case 185:
        // Adds its two types after the standard ones, whose sequence is unchanged.
        return padrao + QStringList{QStringLiteral("REPOSICAO"), QStringLiteral("FALTAS")};
    default:
        break;
    }
    return padrao;
}

// Decides in layers: the code order, then the installation's own, then the parameter, each
// replacing the one before.
QString OrdemPesquisaProdutos(int instalacao, const QString& parametro)
{
    QString ordem = QStringLiteral("CODIGO");
    if (instalacao == 95 || instalacao == 102 || instalacao == 128)
        ordem = QStringLiteral("NOME");
    // No number stands in both lists, so the two tests could change places without changing the
    // result.
    if (instalacao == 131 || instalacao == 147 || instalacao == 180 || instalacao == 188 || instalacao == 280)
        ordem = QStringLiteral("REFERENCIA");
    const QString p = parametro.trimmed().toUpper();
    // A parameter counts only when it is one of the three known words. At installation 131, " nome
    // " gives NOME, while an empty or unknown word leaves REFERENCIA.
    if (p == QLatin1String("CODIGO") || p == QLatin1String("NOME") || p == QLatin1String("REFERENCIA"))
        ordem = p;
    return ordem;
}

namespace {

bool em(int i, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), i) != l.end(); }

} // namespace

const std::vector<RegraTelaPedidos>& RegrasTelaPedidos()
{
    using E = EstadoTelaPedidos;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each rule has a name, a condition on installation, purchase and branch name, and the
    // change it makes to the state. No two rules that can hold together set the same field, so
    // their sequence is free today; a new rule that shares a field would win over those above it.
    static const std::vector<RegraTelaPedidos> r = {
        {"compras: vendedor e comprador", [](int, bool c, const QString&) { return c; },
         [](E& e) {
             // This rule looks at the purchase flag alone, so it joins whatever the installation's
             // own rules set: a purchase at 95 gets these labels as well as the formula and
             // packaging fields.
             e.rotuloVendedor = QStringLiteral("Vendedor");
             e.rotuloBalconista = QStringLiteral("Comprador");
             e.rotuloComprasCliente = QStringLiteral("Últimas Entradas");
         }},
        {"descricao fechada", [](int i, bool, const QString&) { return i == 8; },
         [](E& e) { e.descricaoItemHabilitada = false; e.alteraDescricaoVisivel = false; }},
        {"descricao pelo botao, comissao 1 fechada", [](int i, bool, const QString&) { return em(i, {10, 121, 126}); },
         [](E& e) { e.comissao1Habilitada = false; e.descricaoItemHabilitada = false; e.alteraDescricaoVisivel = true; }},
        {"deposito fechado", [](int i, bool, const QString&) { return i == 121; }, [](E& e) { e.depositoHabilitado = false; }},
        {"loja no lugar da cia", [](int i, bool, const QString&) { return i == 51; }, [](E& e) { e.lojaNoLugarDaCia = true; }},
        {"faturar", [](int i, bool, const QString&) { return i == 86 || i == 239; }, [](E& e) { e.faturarVisivel = true; }},
        {"volumes", [](int i, bool, const QString&) { return i == 90; },
         [](E& e) { e.rotuloQuantidade2 = QStringLiteral("Qtd.Volumes"); }},
        {"formula e embalagem", [](int i, bool, const QString&) { return em(i, {95, 102, 131, 147, 180, 188, 280}); },
         [](E& e) { e.formulaVisivel = true; e.embalagemVisivel = true; }},
        {"ferramenta", [](int i, bool, const QString& f) { return i == 95 && f.toUpper().contains(QLatin1String("GUNRIVAS")); },
         [](E& e) { e.ferramentaVisivel = true; }},
        {"referencia na formula", [](int i, bool, const QString&) { return em(i, {131, 147, 180, 188, 280}); },
         [](E& e) { e.rotuloFormula = QStringLiteral("REF."); }},
        {"cor e situacao do item", [](int i, bool, const QString&) { return i == 135; },
         [](E& e) { e.rotuloEmbalagem = QStringLiteral("Cor"); e.situacaoItemVisivel = true; }},
        {"observacoes de titulo e rodape", [](int i, bool, const QString&) { return i == 232; },
         [](E& e) {
             e.rotuloObservacao1 = QStringLiteral("Obs Titulo :");
             e.rotuloObservacao2 = QStringLiteral("Obs Rodapé :");
         }},
    };
    return r;
}

EstadoTelaPedidos EstadoTelaPedidosDe(int instalacao, bool compra, const QString& nomeFilial)
{
    // Starts from the type's default values, which an installation without any rule keeps on a
    // sale.
    EstadoTelaPedidos e;
    // Every rule that holds is applied, without stopping at the first. Installation 131 gets the
    // formula and packaging fields from one rule and the label "REF." from another; 121 gets its
    // closed description from one and its closed deposit from the next.
    for (const RegraTelaPedidos& r : RegrasTelaPedidos())
        if (r.vale(instalacao, compra, nomeFilial))
            r.aplica(e);
    return e;
}

} // namespace krav
