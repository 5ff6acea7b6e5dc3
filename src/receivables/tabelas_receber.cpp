/*
 * Declares the table layouts the receivable code works with and, given a database, sees to it that
 * the tables exist. Declaring and creating are separate steps: registraTabelasReceber runs the
 * registrations shared with other areas and then, once per process, the local definitions;
 * garanteTabelasReceber calls it before it asks the Banco for tables by name. A layout is a
 * compact string of name:type pairs, followed by the key fields separated by semicolons.
 */
#include "receivables/tabelas_receber.h"

#include "data/banco.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "registries/cadastros_codigos.h"
#include "services/duplica2.h"
#include "services/saldo_limite_credito.h"

#include <mutex>

namespace krav {

namespace {

// Reached only through the once flag in registraTabelasReceber, so a table added here needs no
// guard against a second run.
void defineTabelasReceber()
{
    defineTabelasSaldoCliente();
    defineTabelaDuplica2();
    defineSeAusente(tabelaCompacta(QStringLiteral("TIPOD_CC"), QStringLiteral("TDoc_Cod:I;TDOC_NOME:S30;LancaContabil:S1;EmAberto:B"),
                                   QStringLiteral("TDoc_Cod")));
    defineSeAusente(tabelaCompacta(QStringLiteral("PLNCTAFC"), QStringLiteral("Reduzido:SI;DESCRICAO:S40;Nivel:SI"),
                                   QStringLiteral("Reduzido")));
    // A lot number alone does not identify a row: the key is branch, number and type, so lot 5 can
    // stand in two branches.
    defineSeAusente(tabelaCompacta(QStringLiteral("LOTECTB"), QStringLiteral("Filial:SI;Num_Lote:I;Tipo_Lote:SI;Dt_Movim:D"),
                                   QStringLiteral("Filial;Num_Lote;Tipo_Lote")));
    defineSeAusente(tabelaCompacta(QStringLiteral("NEGOCIO"), QStringLiteral("Filial:SI;CodNegocio:I;DESCRICAO:S35"),
                                   QStringLiteral("Filial;CodNegocio")));
    // The cheque and card forecast a settlement records for the cash flow.
    defineSeAusente(tabelaCompacta(QStringLiteral("Cheque"),
                                   QStringLiteral("Filial:SI;Cod_Banco:I;NumCheque:S10;Emissao:D;Documento:S30;Valor:F;"
                                                  "Cod_Clifor:I;Observacoes:S60;Conta:S16;Agencia:S5;Sistema:S1;"
                                                  "Vencimento:D;Loja:I;Num_Nota:I"),
                                   QString()));
    // Debtor-registry entries to remove, one per registration.
    defineSeAusente(tabelaCompacta(QStringLiteral("RegSpc"),
                                   QStringLiteral("Filial:SI;Cod_CliFor:I;Documento:S10;TipoDoc:S3;Emissao:D;Nome:S40"),
                                   QStringLiteral("Filial;Cod_CliFor;Documento;TipoDoc;Emissao")));
    // Where a receivable's value comes from (services of a service order),
    // printed on its numbered receipt.
    defineSeAusente(tabelaCompacta(QStringLiteral("OrigDupl"),
                                   QStringLiteral("Filial:SI;Sistema:S1;Cod_Clifor:I;Duplicata:S10;Data_Ent:D;Cod_Serv:I;Vlr_Serv:F"),
                                   QString(),
                                   {indiceCompacto(QStringLiteral("Duplicata"), QStringLiteral("Filial;Sistema;Cod_Clifor;Duplicata;Data_Ent"))}));
    // The registry's free text beside each receivable.
    defineSeAusente(tabelaCompacta(QStringLiteral("ObserDupli"),
                                   QStringLiteral("Filial:SI;SISTEMA:S1;Cod_Clifor:I;DUPLICATA:S10;DATA_ENT:D;Observacao:M"),
                                   QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT")));
    // The registry's look-ups: cost centres and contract numbers.
    defineSeAusente(tabelaCompacta(QStringLiteral("CUSTOCC"), QStringLiteral("Cod_CCusto:SI;NOME_CC:S30"), QStringLiteral("Cod_CCusto")));
    // The one column is also the key, so the table can only list contract numbers and holds
    // nothing else about them.
    defineSeAusente(tabelaCompacta(QStringLiteral("Contrato"), QStringLiteral("CONTRATO:S10"), QStringLiteral("CONTRATO")));
    defineSeAusente(tabelaCompacta(QStringLiteral("Servico"), QStringLiteral("Cod_Serv:I;Desc_Serv:S60"), QStringLiteral("Cod_Serv")));
}

} // namespace

// The four shared registrations run on each call, outside the flag; only the local definitions are
// held to a single run.
void registraTabelasReceber()
{
    registraTabelasMovPed();
    registraTabelasFilial();
    registraTabelasClifor();
    registraTabelasCodigos();
    // Every settlement and rebuild asks: the definitions are made once.
    static std::once_flag feito;
    // If a definition throws, call_once leaves the flag unset and the next call tries again.
    // Threads arriving meanwhile wait for the running one.
    std::call_once(feito, defineTabelasReceber);
}

void garanteTabelasReceber(Banco& b)
{
    // Has to come before the loop, which passes bare table names and no layouts.
    registraTabelasReceber();
    // RegSpc, OrigDupl, ObserDupli, CUSTOCC, Contrato and Servico are declared above but are not
    // requested here.
    for (const char* t : {"Vencto", "Clifor", "Vendedor", "Banco", "TIPOD_CC", "PLNCTAFC", "Contas", "Filial", "FATURCFG",
                          "Duplicat", "Baixadpl", "duplica2", "FormaPgt", "Histcc", "LOTECTB", "Loteictb", "NEGOCIO", "CRECFG",
                          "Cheque"})
        b.garanteTabela(QString::fromLatin1(t));
}

} // namespace krav
