import { ActionButton, SectionBody, SettingRow, SettingsSection, WorkspacePage } from "../controls";
import { useConfirmDelete } from "../../shared/confirmDelete";
import { api, systemText, translate } from "../../shared";
import { ROBOT_NAME } from "../frame/pages";
import type { StatusMessage } from "../frame/statusLine";
import { usePageMemory } from "../frame/pageMemory";

/** Privacy & data: what is kept, and the export and delete-all of everything. */
export function PrivacyPage({
  notify,
  fail,
}: {
  notify: (message: StatusMessage) => void;
  fail: (failure: unknown) => void;
}) {
  // Kept while this page stays open, also across a delete-all; leaving the page forgets it.
  const [savedPath, setSavedPath] = usePageMemory<string | null>("savedPath", null);
  const [dialog, confirmDelete] = useConfirmDelete();

  const exportAll = () => {
    api.dataExport().then((path) => {
      setSavedPath(path);
      notify({ text: translate("Exported") });
    }, fail);
  };

  const deleteAll = () =>
    confirmDelete({
      title: translate("Delete everything?"),
      details: [
        translate("All reminders, tasks, projects, notes and settings go."),
        translate("The daily backups go too, so this can’t be undone."),
        translate("Export first if you might want any of it back."),
      ],
      confirmLabel: translate("Delete for good"),
      onConfirm: () =>
        api.dataDeleteAll().then(() => notify({ text: translate("Everything deleted. Fresh start.") }), fail),
    });

  return (
    <>
      {dialog}
      <WorkspacePage
        title={translate("Privacy & data")}
        description={translate("Your day stays on this laptop. No cloud, no AI.")}
      >
        <SettingsSection title={translate("What Nilo knows")}>
          <SectionBody>
          <ul className="privacy-list">
            <li>
              {translate(
                "Your reminders, tasks, project checkpoints and settings are stored only on this laptop, with a daily backup kept for 7 days.",
              )}
            </li>
            <li>
              {ROBOT_NAME}{" "}
              {translate(
                "never reads what you type in other apps, window titles, your files, browsing history or the clipboard, and never takes screenshots.",
              )}
            </li>
            <li>
              {translate(
                systemText(
                  "To know when you’re in a call, it only checks whether the microphone or camera is in use (without keeping app names), full screen, and Windows Do not disturb.",
                ),
              )}
            </li>
            <li>{translate(systemText("Messages are hidden from screen sharing and recordings."))}</li>
          </ul>
          </SectionBody>
        </SettingsSection>
        <SettingsSection title={translate("Your data")}>
          <SettingRow
            label={translate("Export everything")}
            description={
              savedPath
                ? translate("Saved to {0}", [savedPath])
                : translate(
                    "Saves your reminders, tasks, projects and settings to a file in your Documents folder.",
                  )
            }
            control={() => <ActionButton onClick={exportAll}>{translate("Export")}</ActionButton>}
          />
          <SettingRow
            label={translate("Delete everything")}
            description={translate("Removes all reminders, tasks, projects, settings and backups from this laptop.")}
            control={() => (
              <ActionButton danger onClick={deleteAll}>
                {translate("Delete…")}
              </ActionButton>
            )}
          />
        </SettingsSection>
      </WorkspacePage>
    </>
  );
}
