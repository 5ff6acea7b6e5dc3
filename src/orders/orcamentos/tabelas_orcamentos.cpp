/*
 * Defines the tables for quotes, service orders and client contacts, and supplies the settings
 * their header-and-items screens have in common. The table definitions and the screen settings
 * meet only through column and index names held in strings, so a renamed column must be changed in
 * both. The two configuration helpers fill in a structure the caller owns, while the last function
 * asks a given database for each table these screens work with, including several that are not
 * defined here.
 */
#include "orders/orcamentos/tabelas_orcamentos.h"

#include "data/banco.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"
#include "ui/cabecalho_itens.h"

namespace krav {

void registraTabelasOrcamentos()
{
    registraTabelasMovPed();
    // The branch leads the key and all three indexes, so a document number need only be unique
    // within its branch, and searches by name, phone or date stay inside one branch.
    defineCompacta(QStringLiteral("Orcam_C"),
                   "Filial:SI;Num_Orcam:I;Nome_Solic:S40;Fone_Solic:S15;Data_Cad:D;Cod_Clifor:I;Num_Pedido:I;"
                   "Data_Ent:D;Vct_Codigo:SI;Data_Val:D;Tr_Codigo:I;Cod_Vend:I;Nome_Contato:S20;Email_Contato:S60;"
                   "Observacao:S40;Observacao2:M;Validade:S20",
                   QStringLiteral("Filial;Num_Orcam"),
                   {indiceCompacto(QStringLiteral("KNome_Solic"), QStringLiteral("Filial;Nome_Solic"), true),
                    indiceCompacto(QStringLiteral("KFone_Solic"), QStringLiteral("Filial;Fone_Solic")),
                    // the open-voucher listing reads a period's headers
                    indiceCompacto(QStringLiteral("KData_Cad"), QStringLiteral("Filial;Data_Cad"))});
    // A voucher's items carry the order they deliver; a quote's carry the
    // price list they were priced from.
    defineCompacta(QStringLiteral("Orcam_I"),
                   "Filial:SI;Num_Orcam:I;Num_Item:SI;Cod_Reduz:I;Descr_Prod:S45;Quantidade:F;Preco_Unit:F;Lista:S1;"
                   "Num_Pedido:I;It_Pedido:SI;Formula:S10",
                   QStringLiteral("Filial;Num_Orcam;Num_Item"),
                   {indiceCompacto(QStringLiteral("Pedido"), QStringLiteral("Filial;Num_Pedido;It_Pedido"))});
    // The first trip's departure and arrival fields carry no number (Hora_Saida, Km_Saida) while
    // the later ones end in 2 and 3. Data_Desloc and Hora_CheCli do count from 1, so code that
    // builds field names from a trip index must treat trip 1 apart.
    defineCompacta(QStringLiteral("OrdSer_C"),
                   "Filial:SI;Num_OS:I;Cod_CliFor:I;Data_Cad:D;Contato:S20;Nome_Solic:S20;Nome_Autor:S20;"
                   "Descr_Equip:S45;Serv_Solic:M;Serv_Exec:M;Data_Exec:D;Nome_Exec:S20;Hora_Saida:T;Hora_Chegada:T;"
                   "Km_Saida:I;Km_Chegada:I;Cabecote:S1;Ligar_Antes:B;Ref_Endereco:M;Num_Pedido:I;Vlr_Servico:F;"
                   "CondPagto:S20;Ficha_Entr:S10;Num_Nota1:I;Data_Nota1:D;Vlr_Nota1:F;Num_Nota2:I;Data_Nota2:D;"
                   "Vlr_Nota2:F;Data_Fatura:D;Nome_Clifor:S45;Atendente:I;Hora_Saida2:T;Hora_Chegada2:T;Km_Saida2:I;"
                   "Km_Chegada2:I;Hora_CheCli1:T;Hora_SaiCli1:T;Hora_CheCli2:T;Hora_SaiCli2:T;Hora_CheCli3:T;"
                   "Hora_SaiCli3:T;Data_Desloc1:D;Data_Desloc2:D;Data_Desloc3:D;Hora_Saida3:T;Hora_Chegada3:T;"
                   "Km_Saida3:I;Km_Chegada3:I;End_Clifor:S70;CPF_Clifor:S14;Origem_OS:SI",
                   QStringLiteral("Filial;Num_OS"),
                   // The period of the service-order list.
                   {indiceCompacto(QStringLiteral("Data"), QStringLiteral("Filial;Data_Cad")),
                    indiceCompacto(QStringLiteral("Cliente"), QStringLiteral("Filial;Cod_CliFor;Data_Cad"))});
    // Unlike Orcam_I, these items hold no order number: the link to a sales order exists only
    // once, in the header's Num_Pedido.
    defineCompacta(QStringLiteral("OrdSer_I"),
                   "Filial:SI;Num_OS:I;Num_Item:SI;Cod_Reduz:I;Descr_Prod:S45;Quantidade:F;Preco_Unit:F",
                   QStringLiteral("Filial;Num_OS;Num_Item"));
    // NumContato counts within one client of one branch. The Agenda index starts at the date and
    // has no branch, so a read through it crosses branches unless it filters on Filial itself.
    defineCompacta(QStringLiteral("Contatos"),
                   "Filial:I;Cod_CliFor:I;NumContato:I;Comprador:S20;DataContato:D;ProxContato:D;Observacoes:M;"
                   "Cod_Vend:I",
                   QStringLiteral("Filial;Cod_CliFor;NumContato"),
                   // The agenda: contacts due from a day on, by seller.
                   {indiceCompacto(QStringLiteral("Agenda"), QStringLiteral("ProxContato"))});
    // The first three key fields repeat the key of Contatos. NumItem and Descricao are spelled
    // differently from the other item tables, so itensDeProdutos does not fit this one.
    defineCompacta(QStringLiteral("ContatIt"),
                   "Filial:I;Cod_CliFor:I;NumContato:I;NumItem:I;Cod_Reduz:I;Descricao:S45;Observacoes:M",
                   QStringLiteral("Filial;Cod_CliFor;NumContato;NumItem"));
}

// Works for Orcam_I and OrdSer_I because both have every column named here; campoNumero must exist
// in the header and the item table alike. The lists are assigned, not appended to, so a caller's
// extra columns or fields must be added after this call.
void itensDeProdutos(ConfigCabecalhoItens& c, const QString& tabela, const QString& campoNumero, const QString& rotuloPreco)
{
    c.campoNumero = campoNumero;
    c.itens.tabela = tabela;
    c.itens.camposMestre = {QStringLiteral("Filial"), campoNumero};
    c.itens.campoOrdinal = QStringLiteral("Num_Item");
    c.colunasItens = {{QStringLiteral("Num_Item"), QStringLiteral("Item")},
                      {QStringLiteral("Cod_Reduz"), QStringLiteral("Cod.Prod.")},
                      {QStringLiteral("Descr_Prod"), QStringLiteral("Descrição Produto")},
                      {QStringLiteral("Quantidade"), QStringLiteral("Quantidade")},
                      {QStringLiteral("Preco_Unit"), QStringLiteral("Preco Un.")}};
    // The caller's price label appears only on the edit field; the grid column keeps its fixed
    // title.
    c.camposItem = {{QStringLiteral("Quantidade"), QStringLiteral("Quantidade")},
                    {QStringLiteral("Preco_Unit"), rotuloPreco},
                    {QStringLiteral("Descr_Prod"), QStringLiteral("Descrição")}};
    c.tabelaProdutos = QStringLiteral("Estproma");
    c.ordensProduto = ordensProduto(QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Referencia"));
}

void cabecalhoOrcam(ConfigCadastro& h)
{
    h.tabela = QStringLiteral("Orcam_C");
    h.campoFilial = QStringLiteral("Filial");
    h.campoCodigo = QStringLiteral("Num_Orcam");
    h.campoFoco = QStringLiteral("Data_Cad");
    h.perguntaExcluir = QStringLiteral("Confirma exclusao do registro");
    h.enterProximoControle = true;
    h.tituloLista = QStringLiteral("Lista");
    // A number that is no number leaves only the branch in the key: the
    // branch's first document.
    const auto numero = [](const QString& t) -> std::optional<QVariantList> {
        // " 12 " gives the key value 12, while "12a", an empty text or a number too large for an
        // int gives an empty list. That is still a value, not nullopt.
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        return ok ? QVariantList{n} : QVariantList{};
    };
    const auto texto = [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t}; };
    const QString rotulo = QStringLiteral("Pesquizar por");
    // The index names must match those defined for Orcam_C. Both start with Filial, so the typed
    // text supplies just the second key field.
    h.ordens = {{QStringLiteral("Nº Orçamento"), QString(), rotulo, numero, {}},
                {QStringLiteral("Nome Solicitante"), QStringLiteral("KNome_Solic"), rotulo, texto, {}},
                {QStringLiteral("Fone Solicitante"), QStringLiteral("KFone_Solic"), rotulo, texto, {}}};
}

void garanteTabelasOrcamentos(Banco& b)
{
    // A table newly defined above must also be listed here to be covered by this call.
    for (const char* t : {"Filial", "Clifor", "Estproma", "Formula", "NomLista", "Precocli", "Vencto", "Transpor", "Vendedor",
                          "Orcam_C", "Orcam_I", "OrdSer_C", "OrdSer_I", "Pdcps", "Pdcpi", "Contatos", "ContatIt"})
        b.garanteTabela(QString::fromLatin1(t));
}

} // namespace krav
