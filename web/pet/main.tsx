import { startPage } from "../shared/startPage";
import { useLanguage } from "../shared/appearance";
import { translate } from "../shared/i18n";

function PetApp() {
  useLanguage();
  return <main className="pet-placeholder" aria-label={translate("Quick menu")} />;
}

void startPage("pet-window", () => <PetApp />);
