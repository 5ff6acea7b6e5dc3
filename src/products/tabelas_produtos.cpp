/*
 * Declares the product tables in the catalogue: deposits, tax data per region, colours, markups,
 * sizes, observations and groups. Everything runs once per process, however many routines ask for
 * it; ConsultaSaldosPorProduto, for one, calls it before it reads sizes and colours. DEPOSITO and
 * Aliqbase are defined without looking at what is there, while Cores, Markup and GRUPO are
 * declared only if the catalogue has no such table yet. For those three the first declaration
 * wins, so the order in which modules register can decide which layout is in force.
 */
#include "products/tabelas_produtos.h"

#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"

#include <mutex>

namespace krav {

// Later calls return without doing anything, and a thread that arrives during the first call waits
// until the tables are declared. If a declaration throws, the flag stays unset and the next call
// runs the whole block again, including the tables already defined.
void registraTabelasProdutos()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        // The branch is part of the key, so the same deposit code can exist in several branches
        // with its own name and rates.
        Catalogo::global().define(Tabela(QStringLiteral("DEPOSITO"))
                                      .smallint(QStringLiteral("Filial"))
                                      .integer(QStringLiteral("Cod_Deposi"))
                                      .str(QStringLiteral("DESC_DEPOS"), 35)
                                      .boolean(QStringLiteral("AbateSaldo"))
                                      .str(QStringLiteral("Subst_Trib"), 1)
                                      .str(QStringLiteral("Nao_Trib"), 1)
                                      .flt(QStringLiteral("BaseIcms"))
                                      .flt(QStringLiteral("Aliquota"))
                                      .flt(QStringLiteral("AliqCupom"))
                                      .chave(QStringLiteral("Filial;Cod_Deposi"))
                                      .indice(QStringLiteral("Nome"), QStringLiteral("Filial;DESC_DEPOS"), true));
        // ICMS data of a product per fiscal region of the recipient's state.
        Catalogo::global().define(tabelaCompacta(
            QStringLiteral("Aliqbase"),
            QStringLiteral("Filial:SI;Cod_Reduz:I;REGIAOFISC:S1;ALIQUOTA:F;BASEICMS:F;ALIQCUPOM:F;COD_CARIMB:SI;PercSubst:F;"
                           "ModBc:S1;ModBcST:S1;CstICMS:S2;Base_IsentaOutras:S1"),
            QStringLiteral("Filial;Cod_Reduz;REGIAOFISC")));
        // Colours are coded as the deposits they stand for; sizes per product.
        Catalogo& c = Catalogo::global();
        // The key has no branch, so one list of colours serves them all. Codigo is an integer like
        // Cod_Deposi because the balance query looks up a colour directly by deposit code; a
        // change of either type must keep that lookup working.
        if (!c.procura(QStringLiteral("Cores")))
            c.define(Tabela(QStringLiteral("Cores"))
                         .integer(QStringLiteral("Codigo"))
                         .str(QStringLiteral("Descricao"), 30)
                         .chave(QStringLiteral("Codigo")));
        // Built step by step in a local table, since some of its fields come from loops.
        if (!c.procura(QStringLiteral("Markup"))) {
            Tabela m(QStringLiteral("Markup"));
            m.smallint(QStringLiteral("Filial")).integer(QStringLiteral("Codigo_Markup")).str(QStringLiteral("Descricao"), 40);
            // Yields Per_Desconto1 to Per_Desconto5, numbered from 1.
            for (int n = 1; n <= 5; ++n)
                m.flt(QStringLiteral("Per_Desconto%1").arg(n));
            // These names become the column names as written, all of them floating point, so
            // renaming one here changes the table's layout.
            for (const char* f : {"IcmsEntrada", "Ipi", "Subst_Trib", "Dif_Icms", "Pis", "Cofins", "IcmsDebito", "Frete",
                                  "Comissoes", "MargemLucro"})
                m.flt(QString::fromLatin1(f));
            m.campo(QStringLiteral("DtCadastro"), TipoCampo::Date)
                .campo(QStringLiteral("DtManutencao"), TipoCampo::Date)
                .integer(QStringLiteral("ModeloCalculo"))
                .chave(QStringLiteral("Filial;Codigo_Markup"))
                .indice(QStringLiteral("Descricao"), QStringLiteral("Filial;Descricao"), true);
            // The catalogue learns of the table only here, so fields, key and index must all be in
            // place before this call.
            c.define(m);
        }
        // Sizes of a product, each with its own prices and barcode, and the
        // size codes the stores share.
        defineSeAusente(tabelaCompacta(QStringLiteral("Tamanho"),
                                       QStringLiteral("Filial:SI;Cod_Reduz:I;Tamanho:S4;LISTA1:F;LISTA2:F;LISTA3:F;LISTA4:F;"
                                                      "LISTA5:F;LISTA6:F;ParesTalao:I;GTIN_CodEAN:S14"),
                                       QStringLiteral("Filial;Cod_Reduz;Tamanho")));
        // One letter away from Tamanho above, but a different table: this one has neither branch
        // nor product, only the size codes, with an index that finds a code by its size text. The
        // size is four characters wide in both tables and in the balances, so the widths should
        // change together.
        defineSeAusente(tabelaCompacta(QStringLiteral("Tamanhos"), QStringLiteral("Codigo:I;Tamanho:S4;Descricao:S4"),
                                       QStringLiteral("Codigo"),
                                       {indiceCompacto(QStringLiteral("Tamanho"), QStringLiteral("Tamanho"))}));
        // The names a product had before each day's last change of name.
        defineSeAusente(tabelaCompacta(QStringLiteral("Sped_AlteraProduto"),
                                       QStringLiteral("Filial:I;Cod_Reduz:I;DataAlteracao:D;Descricao:S120"),
                                       QStringLiteral("Filial;Cod_Reduz;DataAlteracao")));
        // Observation lines of a product, and one observation per supplier.
        defineSeAusente(tabelaCompacta(QStringLiteral("ObseProd"),
                                       QStringLiteral("Filial:I;Cod_Reduz:I;Sequencia:SI;Observacao:S70"),
                                       QStringLiteral("Filial;Cod_Reduz;Sequencia")));
        // One row per product with six fixed fields, where ObseProd takes a row per line through
        // Sequencia. No supplier appears in the key, and a seventh observation would need a new
        // column.
        defineSeAusente(tabelaCompacta(QStringLiteral("ObsFornProd"),
                                       QStringLiteral("Filial:I;Cod_Reduz:I;ObsForn1:S100;ObsForn2:S100;ObsForn3:S100;"
                                                      "ObsForn4:S100;ObsForn5:S100;ObsForn6:S100"),
                                       QStringLiteral("Filial;Cod_Reduz")));
        // Product groups: ranges of classification codes.
        if (!c.procura(QStringLiteral("GRUPO")))
            c.define(Tabela(QStringLiteral("GRUPO"))
                         .smallint(QStringLiteral("Filial"))
                         .smallint(QStringLiteral("Codigo"))
                         .str(QStringLiteral("NOME"), 30)
                         .str(QStringLiteral("Class_Ini"), 24)
                         .str(QStringLiteral("Class_Fim"), 24)
                         .chave(QStringLiteral("Filial;Codigo")));
    });
}

} // namespace krav
