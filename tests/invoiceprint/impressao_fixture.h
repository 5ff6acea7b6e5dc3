/*
 * Sets up a printable invoice in the database and catches what the print engine writes. SetUp
 * builds the tables, client, nature, clock and ports; a test then adds header, products, items and
 * receivables through the static helpers, queues its dialogs in the script, and passes the result
 * of entrada to a layout. The bytes read back from the spool file are compared with Pagina objects
 * filled by position. The helpers share one document key, so a type other than 1 has to be given
 * to each of them that takes it.
 */
#pragma once
// A company with one document to print: document 4567 of client 123,
// entered on 15/08/2023 under nature 5102, its items on products of
// branch 1, its receivables, and an engine of its own whose text output
// goes to a spool file.

#include "core/contexto.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/fatura_fixture.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/escolha_serie.h"
#include "invoiceprint/TfoDataHoraNota.h"
#include "invoiceprint/entrada_impressao.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"

#include <QLineEdit>

namespace krav::teste {

inline const QDate kDiaNota(2023, 8, 15);

class ImpressaoNotaFixture : public EmpresaFatura, public MotorTeste {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasGravacaoNota();
        for (const char* t : {"Estproma", "Natuoper", "Carimbo", "Aliqbase", "Transpor", "Vendedor", "Obserfat"})
            banco().garanteTabela(QString::fromLatin1(t));
        // The expected pages of the layout tests spell these values out, for example "RUA DAS
        // FLORES,45" from ENDERECO and NUMERO, so a change here has to be made there too.
        cliente(123, {{"NOME", "CLIENTE TESTE LTDA"}, {"ENDERECO", "RUA DAS FLORES"}, {"NUMERO", 45}, {"BAIRRO", "CENTRO"},
                      {"CIDADE", "SAO PAULO"}, {"COD_CEPEND", "01001000"}, {"TELEFONE1", "33334444"},
                      {"INSC_EST", "110042490114"}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "VENDA DE MERCADORIA"}, {"ICMS", "T"}});
        // Dialog answers and the chosen model live outside the fixture object, so both are reset
        // here and again in TearDown to keep one test's choices out of the next.
        reiniciaDialogosNota();
        escolhaModeloNota() = EscolhaModeloNota();
        // A fixed clock one day after kDiaNota keeps the exit date and time repeatable and
        // distinct from the entry date: 16/08/2023 09:30:00 against 15/08/2023.
        TfoDataHoraNota::relogio() = [] { return QDateTime(QDate(2023, 8, 16), QTime(9, 30, 0)); };
        // LPT1 and PortaImpressora lead to the same file, the one saida reads.
        MotorTeste::amb.portas = {{QStringLiteral("LPT1"), caminho("saida.prn")}};
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        motor.ModoImpressao = 'T';
        motor.CodigoCompactacao.clear();
        motor.PortaImpressora = caminho("saida.prn");
    }
    void TearDown() override
    {
        reiniciaDialogosNota();
        escolhaModeloNota() = EscolhaModeloNota();
        EmpresaFatura::TearDown();
    }

    static QVariantMap chaveNota(int tipo = 1)
    {
        return {{"Filial", 1}, {"Num_Nota", 4567}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 123}, {"DT_ENTRADA", kDiaNota}};
    }
    static ChaveImpressaoNota chaveImpressao(int tipo = 1) { return {1, 4567, tipo, 123, kDiaNota}; }

    /// The header, with `campos` over the defaults.
    static void cabecalhoNota(const QVariantMap& campos = {}, int tipo = 1)
    {
        QVariantMap c = chaveNota(tipo);
        c.insert({{"Nat_Oper", 5102}, {"SISTEMA", "F"}, {"VLR_NOTA", 1000.0}, {"BT_ICMS", 1000.0}, {"VLR_ICMS", 180.0}});
        // Inserted last because a later insert replaces equal keys; even key columns such as
        // DT_ENTRADA can be overridden this way.
        c.insert(campos);
        gravaLinha("Notas", c);
    }
    /// A product of branch 1 with its fiscal class.
    static void produto(int codigo, const QString& classe, double conversao = 1)
    {
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", "PRODUTO"}, {"CLAS_FISC", classe},
                                {"UNID_PAD", "UN"}, {"CONVERSAO", conversao}});
    }
    /// An item of `quantidade` at `preco`, its ICMS base the line's value
    /// unless `base` says otherwise.
    static void item(int numero, int codigo, double quantidade, double preco, std::optional<double> base = {},
                     const QVariantMap& campos = {}, int tipo = 1)
    {
        QVariantMap r = chaveNota(tipo);
        // An explicit base of 0.0 is kept as zero; only an absent one becomes the product, so 2 at
        // 50 gives 100.
        r.insert({{"Num_Item", numero}, {"Cod_Reduz", codigo}, {"DESCR_PROD", QString("PRODUTO %1").arg(codigo)},
                  {"QUANTIDADE", quantidade}, {"PRECO_UNIT", preco}, {"BT_ICMS", base.value_or(quantidade * preco)},
                  {"ALIQ_ICMS", 18.0}, {"SIT_TRIBUT", "000"}, {"Nat_Oper", 5102}});
        r.insert(campos);
        gravaLinha("Notai", r);
    }
    static void duplicata(const QString& numero, const QDate& vencimento, double valor, const QString& tipo = {},
                          int clifor = 123)
    {
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", clifor}, {"DUPLICATA", numero},
                                {"DATA_ENT", kDiaNota}, {"Nota", 4567}, {"DATA_VEN", vencimento}, {"VALOR", valor},
                                {"TIPO_VCTO", tipo}});
    }

    // Call it after the rows are written, since it reads them from the database.
    EntradaImpressaoNota entrada(int tipo = 1)
    {
        return LeEntradaImpressao(banco(), chaveImpressao(tipo), 123, QStringLiteral("0"));
    }

    QByteArray saida() const { return le(caminho("saida.prn")); }

    /// A page as the positions say: a fresh engine's page with the texts
    /// written at their rows and columns.
    struct Pagina {
        // The size has to match the layout under test, such as 66 x 136 or 88 x 136.
        Pagina(int linhas, int colunas)
        {
            m.QtdLinhasPagina = linhas;
            m.QtdColunasPagina = colunas;
            m.NumeroPagina = 1;
            m.LimpaPagina();
        }
        // Rows and columns count from 1; returning the page lets calls be chained.
        Pagina& poe(int l, int c, const QString& t)
        {
            m.ImprimeTextoPosicao(l, c, t);
            return *this;
        }
        QByteArray bytes() const { return m.bytesPagina(); }
        MotorImpressao m;
    };

    DialogosRoteiro roteiro;
};

} // namespace krav::teste
