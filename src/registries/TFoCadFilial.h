#pragma once
// "Cadastro de Filiais": the working branch's own rows edited in place, its
// branch row, the complement row and the running module's configuration
// row, all three held from show to close so no other station changes them
// meanwhile (numbering elsewhere meets the lock and says so). "Gravar"
// writes the three in one transaction; "Cancelar" drops every change. The
// branch logo that graphic reports print is kept in the row as BMP bytes.

#include "ui/cadastro_base.h"

#include <QByteArray>

namespace krav {

/// The configuration table of a module by its system name ("FATURAMENTO",
/// "SISTEMA INTEGRADO", "ESTOQUE", "ESCRITA", "CONTABILIDADE"); empty for
/// any other.
QString tabelaConfiguracaoModulo(const QString& nomeSistema);

class FilialLogica : public CadastroLogica {
public:
    FilialLogica();
    ~FilialLogica() override;

    /// The module configuration cursor (`TConf`).
    Table& TConf() { return *conf_; }
    /// The same, null until the screen has shown.
    Table* conf() { return conf_.get(); }

    /// "Escolher Logo": the picture in `arquivo` becomes the branch logo,
    /// stored as a bitmap; false (told) when it is no picture.
    bool EscolheLogo(const QString& arquivo);
    /// "Salvar Logo": the logo written to `arquivo`; false (told) on failure.
    bool SalvaLogo(const QString& arquivo);
    /// "Limpar Logo": asks, then clears the logo; true when cleared.
    bool LimpaLogo();
    QByteArray logo();

    /// Picks a file for the logo buttons (a file dialog in the program).
    std::function<QString(bool salvar)> escolheArquivo;

protected:
    bool entraEdicaoNoLugar() override;
    bool gravaEdicao() override;

private:
    void soltaTudo();
    std::unique_ptr<Table> conf_;
};

class TFoCadFilial : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadFilial(QWidget* parent = nullptr);

    FilialLogica& filial() { return static_cast<FilialLogica&>(logica()); }
    void Button3Click();
    void Button4Click();
    void Button5Click();

protected:
    void estadoMudou(bool editando) override;

private:
    void mostraLogo();
    class QLabel* ImagemLogo;
};

} // namespace krav
