/*
 * Registers five small tables in the global Catalogo, each built by chained column, key and index
 * calls. Code that looks these tables up by name needs defineTabelasTeste to have run first.
 */
#pragma once
// Small tables the data-layer tests and the second-station helper share.
#include "data/catalogo.h"

namespace krav::teste {

inline void defineTabelasTeste()
{
    auto& c = Catalogo::global();
    c.define(Tabela("Cliente")
                 .smallint("Filial").integer("Codigo").str("Nome", 40).str("Cidade", 30)
                 .flt("Limite").currency("Saldo").date("Cadastro").boolean("Ativo").memo("Obs")
                 .chave("Filial;Codigo")
                 .indice("Nome", "Nome", true)
                 .indice("Cidade", "Cidade;Nome"));
    // The index leads with the two key columns of table Cliente, so one client's orders sit
    // together, sorted by Emissao.
    c.define(Tabela("Pedido")
                 .smallint("Filial").integer("Numero").integer("Codigo").date("Emissao").flt("Total")
                 .chave("Filial;Numero")
                 .indice("Cliente", "Filial;Codigo;Emissao"));
    c.define(Tabela("PedidoItem")
                 .smallint("Filial").integer("Numero").smallint("Item").str("Produto", 20).str("Tamanho", 4)
                 .flt("Quantidade").flt("Preco")
                 .chave("Filial;Numero;Item"));
    c.define(Tabela("Contador").smallint("Filial").integer("Ultimo").chave("Filial"));
    // Diario alone has neither key nor index.
    c.define(Tabela("Diario").str("Texto", 60).date("Dia"));
}

} // namespace krav::teste
