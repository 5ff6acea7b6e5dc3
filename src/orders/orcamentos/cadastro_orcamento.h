#pragma once
// The quote registry: a configuration of the header-and-items frame over
// Orcam_C / Orcam_I, with the item pricing from the price lists or the
// client's price table, the checks of the saves and, after a save, the
// text print or (installation 119) the graphic quote written to a PDF file.

#include "core/moeda.h"
#include "print/relatorio_grafico.h"
#include "ui/cabecalho_itens.h"

#include <QStringList>
#include <functional>

namespace krav {

struct DadosOrcamento;

/// How an item is priced ("Preço" radio group).
enum class PrecoItemOrcamento { PorCliente, DeLista };

class OrcamentoLogica : public CabecalhoItensLogica {
public:
    explicit OrcamentoLogica(Banco* banco = nullptr);
    ~OrcamentoLogica() override;

    bool FormShow() override;
    void FormCloseOrcamento();

    PrecoItemOrcamento preco = PrecoItemOrcamento::DeLista;
    /// The `Lista` of the last included item, given to the next one.
    QString listaLembrada;

    /// "por Cliente" / "de Lista" chosen: the item is priced again.
    void escolhePreco(PrecoItemOrcamento p);
    /// A list chosen in the drop-down while an item is edited.
    void escolheLista(int lista);
    /// The header's client chosen: its name and telephone become the
    /// requester's; false when no client of the list has that code.
    bool escolheCliente(int codigo);
    /// The item's price from the product and the pricing chosen.
    void precificaItem(Table& item, Table& produto);

    // ---- the prints after a save ----------------------------------------------
    /// The text print of the saved quote (the print screen positioned on it).
    std::function<void(int filial, int numero)> abreEmissao;
    /// Installation 119: the signature's name, the PDF in the station folder,
    /// opened through the desktop and remembered for the close.
    bool gravaPdfSalvo();
    /// "Exportar PDF": to a file the user names; nothing opened or remembered.
    bool exportaPdf();
    /// The files this screen wrote and opened (full paths).
    const QStringList& arquivosGravados() const { return arquivos_; }
    /// "Orçamento 0000012.pdf".
    static QString nomeArquivoPdf(int numero);

private:
    bool temListas_ = false;
    QStringList arquivos_;
};

/// The graphic quote of `d` (A4, 10 mm margins, Arial 10).
RelatorioGrafico relatorioOrcamento(const DadosOrcamento& d, const QString& assinatura);
/// Its pages laid out, with the totals: quantities and item totals, each
/// item total rounded to four decimals before it is added.
struct TotaisOrcamentoGrafico {
    Moeda quantidade, valor;
};
TotaisOrcamentoGrafico totaisOrcamentoGrafico(const DadosOrcamento& d);
/// Writes the graphic quote of the header to `arquivo`; false when it is
/// missing or the file cannot be written.
bool gravaOrcamentoPdf(Banco& b, int filial, int numero, const QString& assinatura, const QString& arquivo);

ConfigCabecalhoItens configOrcamento();

} // namespace krav
