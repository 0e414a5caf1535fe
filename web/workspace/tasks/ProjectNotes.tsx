import { useEffect, useLayoutEffect, useState, useSyncExternalStore } from "react";
import { api, changeSignal, draftSender, errorText, Icon, retranslate, translate, type WorkProject } from "../../shared";
import { useDrafts, type Drafts } from "../frame/DraftsProvider";
import { CardHead, projectNote } from "../work";

export const NOTE_SAVE_DELAY_MS = 800;
export const NOTE_LIMIT = 2000;

type Status = "saved" | "saving" | "failed";

type View = { text: string; status: Status; failure: string };

/**
 * The saving of one project's note, made once per card: what the card shows
 * (a small store the card subscribes to) and what the saves remember between
 * them. The whole note is stored as the project's checkpoint. At most one
 * save is in flight; typing meanwhile is saved by one more run right after it.
 */
function createNoteSaver(project: WorkProject, drafts: Drafts, draftKey: string) {
  const draft = drafts.get(draftKey);
  const resumed = typeof draft === "string";
  let view: View = resumed ? { text: draft, status: "saving", failure: "" } : { text: projectNote(project), status: "saved", failure: "" };
  const changed = changeSignal();
  const show = (patch: Partial<View>) => {
    view = { ...view, ...patch };
    changed.notify();
  };

  let latest = view.text;
  let lastSaved = projectNote(project).trim();
  let record = project;
  let version = project.version;
  let inFlight = false;
  let again = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  // The number the native side knows the note as typed by (../../shared/drafts.ts).
  let draftSeq = 0;
  // Handed to the native side at once, stored there should the program end
  // before this card's save.
  const sendDraft = draftSender((seq) => api.workProjectDraft(record.id, seq, latest.trim()));

  const save = async (): Promise<void> => {
    if (timer) clearTimeout(timer);
    timer = null;
    const wanted = latest.trim();
    const seq = draftSeq;
    if (wanted === lastSaved) {
      drafts.delete(draftKey);
      show({ status: "saved" });
      return;
    }
    if (inFlight) {
      again = true;
      return;
    }
    inFlight = true;
    show({ status: "saving", failure: "" });
    try {
      const p = record;
      const answer = await api.workProjectUpdate(p.id, version, { name: p.name, checkpoint: wanted, nextStep: "" }, seq);
      version = answer.version;
      lastSaved = projectNote(answer).trim();
      if (latest.trim() === lastSaved) {
        drafts.delete(draftKey);
        show({ status: "saved" });
      }
    } catch (failed) {
      show({ status: "failed", failure: errorText(failed) });
    } finally {
      inFlight = false;
      if (again) {
        again = false;
        void save();
      }
    }
  };

  return {
    get: () => view,
    subscribe: changed.subscribe,
    save,
    /**
     * A newer record from a reload. When its note is the one this card saved
     * last, only something else changed (a rename), and the next save may
     * build on it. When the note itself changed elsewhere, the card takes it
     * only while nothing is unsaved here; otherwise the next save is refused
     * as stale rather than silently writing over the other window's note.
     */
    newRecord: (p: WorkProject) => {
      record = p;
      if (p.version <= version) return;
      const stored = projectNote(p).trim();
      if (stored === lastSaved) {
        version = p.version;
      } else if (latest.trim() === lastSaved && !inFlight) {
        version = p.version;
        lastSaved = stored;
        latest = projectNote(p);
        if (latest !== view.text) show({ text: latest });
      }
    },
    type: (value: string) => {
      latest = value;
      drafts.set(draftKey, value);
      draftSeq = sendDraft();
      show({ text: value, status: "saving" });
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void save(), NOTE_SAVE_DELAY_MS);
    },
    /** A window being hidden or closed does not wait for the timer. */
    flush: () => {
      if (timer) void save();
    },
    /** A draft left from before is saved once the card is back. */
    resume: () => {
      if (resumed) timer = setTimeout(() => void save(), NOTE_SAVE_DELAY_MS);
    },
  };
}

/** The project's note, saved by itself a moment after typing stops. */
export function ProjectNotes({ project }: { project: WorkProject }) {
  const drafts = useDrafts();
  const [saver] = useState(() => createNoteSaver(project, drafts, `project-note-${project.id}`));
  const { text, status, failure } = useSyncExternalStore(saver.subscribe, saver.get);
  // Before paint, so a note taken over from a reload never shows its old words.
  useLayoutEffect(() => saver.newRecord(project), [saver, project]);

  useEffect(() => {
    const onVisibility = () => {
      if (document.visibilityState === "hidden") saver.flush();
    };
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pagehide", saver.flush);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pagehide", saver.flush);
    };
  }, [saver]);
  useEffect(() => {
    saver.resume();
    return () => {
      void saver.save();
    };
  }, [saver]);
  const { save, type } = saver;

  const fieldId = `project-note-${project.id}`;
  return (
    <section className="work-card project-notes">
      <CardHead icon="note" title={translate("Notes")} text={translate("Anything to remember about this project.")} />
      <label className="visually-hidden" htmlFor={fieldId}>
        {`${translate("Notes for")} ${project.name}`}
      </label>
      <textarea
        id={fieldId}
        className="field note-field"
        rows={9}
        maxLength={NOTE_LIMIT}
        placeholder={translate("e.g. Where you stopped, what to do next, links, ideas…")}
        value={text}
        onChange={(e) => type(e.target.value)}
        onBlur={() => void save()}
      />
      <p className={`note-status is-${status}`} aria-live="polite">
        {status === "saving" ? (
          translate("Saving…")
        ) : status === "failed" ? (
          <>
            {translate("Not saved:")} {retranslate(failure)}{" "}
            <button type="button" className="link-button" onClick={() => void save()}>
              {translate("Try again")}
            </button>
          </>
        ) : text.trim() !== "" ? (
          <>
            <Icon name="check" size={14} /> {translate("Saved on this laptop")}
          </>
        ) : (
          translate("Saves by itself as you type.")
        )}
      </p>
    </section>
  );
}
