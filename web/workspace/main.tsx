import { startPage } from "../shared/startPage";
import { useLanguage } from "../shared/appearance";
import { translate } from "../shared/i18n";

function WorkspaceApp() {
  useLanguage();
  return (
    <main className="workspace-placeholder">
      <p>{translate("Opening your workspace…")}</p>
    </main>
  );
}

void startPage("settings-window", () => <WorkspaceApp />);
