import { useCallback, useEffect, useRef, useState } from "react";
import { api, draftSender, errorText, Icon, retranslate, translate, type WorkProject } from "../../shared";
import { useDrafts } from "../frame/DraftsProvider";
import { CardHead, projectNote } from "../work";

export const NOTE_SAVE_DELAY_MS = 800;
export const NOTE_LIMIT = 2000;

type Status = "saved" | "saving" | "failed";

/**
 * The project's note, saved by itself a moment after typing stops. The whole
 * note is stored as the project's checkpoint. At most one save is in flight;
 * typing meanwhile is saved by one more run right after it.
 */
export function ProjectNotes({ project }: { project: WorkProject }) {
  const drafts = useDrafts();
  const draftKey = `project-note-${project.id}`;
  const [start] = useState(() => {
    const draft = drafts.get(draftKey);
    return typeof draft === "string" ? { text: draft, status: "saving" as Status } : { text: projectNote(project), status: "saved" as Status };
  });
  const [text, setText] = useState(start.text);
  const [status, setStatus] = useState<Status>(start.status);
  const [failure, setFailure] = useState("");

  const latest = useRef(start.text);
  const lastSaved = useRef(projectNote(project).trim());
  const record = useRef(project);
  const version = useRef(project.version);
  const inFlight = useRef(false);
  const again = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The number the native side knows the note as typed by (../../shared/drafts.ts).
  const draftSeq = useRef(0);

  // A newer record from a reload. When its note is the one this card saved last,
  // only something else changed (a rename), and the next save may build on it.
  // When the note itself changed elsewhere, the card takes it only while nothing
  // is unsaved here; otherwise the next save is refused as stale rather than
  // silently writing over the other window's note.
  record.current = project;
  let tookOver: string | null = null;
  if (project.version > version.current) {
    const stored = projectNote(project).trim();
    if (stored === lastSaved.current) {
      version.current = project.version;
    } else if (latest.current.trim() === lastSaved.current && !inFlight.current) {
      version.current = project.version;
      lastSaved.current = stored;
      latest.current = projectNote(project);
      tookOver = latest.current;
    }
  }
  if (tookOver !== null && tookOver !== text) setText(tookOver);

  const save = useCallback(async (): Promise<void> => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const wanted = latest.current.trim();
    const seq = draftSeq.current;
    if (wanted === lastSaved.current) {
      drafts.delete(draftKey);
      setStatus("saved");
      return;
    }
    if (inFlight.current) {
      again.current = true;
      return;
    }
    inFlight.current = true;
    setStatus("saving");
    setFailure("");
    try {
      const p = record.current;
      const answer = await api.workProjectUpdate(p.id, version.current, { name: p.name, checkpoint: wanted, nextStep: "" }, seq);
      version.current = answer.version;
      lastSaved.current = projectNote(answer).trim();
      if (latest.current.trim() === lastSaved.current) {
        drafts.delete(draftKey);
        setStatus("saved");
      }
    } catch (failed) {
      setStatus("failed");
      setFailure(errorText(failed));
    } finally {
      inFlight.current = false;
      if (again.current) {
        again.current = false;
        void save();
      }
    }
  }, [drafts, draftKey]);

  // Handed to the native side at once, stored there should the program end
  // before this card's save.
  const [sendDraft] = useState(() => draftSender((seq) => api.workProjectDraft(record.current.id, seq, latest.current.trim())));

  const saveRef = useRef(save);
  saveRef.current = save;
  // A window being hidden or closed does not wait for the timer.
  useEffect(() => {
    const flush = () => {
      if (timer.current) void saveRef.current();
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") flush();
    };
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pagehide", flush);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pagehide", flush);
    };
  }, []);
  useEffect(() => {
    // A draft left from before is saved once the card is back.
    if (start.status === "saving") timer.current = setTimeout(() => void saveRef.current(), NOTE_SAVE_DELAY_MS);
    return () => {
      void saveRef.current();
    };
  }, [start]);

  const type = (value: string) => {
    setText(value);
    latest.current = value;
    drafts.set(draftKey, value);
    draftSeq.current = sendDraft();
    setStatus("saving");
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => void saveRef.current(), NOTE_SAVE_DELAY_MS);
  };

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
