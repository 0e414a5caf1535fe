// Data for the browser tests that look at every page as a user has it: long
// texts, a repeating reminder, a changed shortcut, a project, finished and
// important tasks. Runs in a preview window (page.evaluate).

/** Fills the preview backend of the window the page belongs to. */
export async function seedPreview(page) {
  await page.evaluate(async () => {
    const call = window.__quillmateMock;
    const soon = new Date(Date.now() + 3 * 3600_000);
    const due = (d) =>
      `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}T${String(d.getHours()).padStart(2, "0")}:00`;
    await call("reminder_create", {
      text: "Send the signed rental agreement and the deposit receipt to the landlord before the weekend",
      due: due(soon),
      repeat: { freq: "daily" },
      afterCall: false,
    });
    await call("reminder_create", { text: "Water the plants", due: due(new Date(soon.getTime() + 86400_000)), repeat: null, afterCall: false });
    const prefs = await call("prefs_get", {});
    await call("prefs_set", { patch: { navigationShortcuts: { ...prefs.navigationShortcuts, notes: "Ctrl+Alt+J" } } });
    const project = await call("work_project_create", { name: "Launch my website with the new portfolio section" });
    const input = (text, projectId = null) => ({ text, projectId, priority: false });
    const long = await call("work_task_create", {
      input: input("Prepare the client proposal with the three pricing options and the timeline for the second phase", project.id),
    });
    const starred = await call("work_task_action", { id: long.id, version: long.version, action: "prioritize" });
    await call("work_task_action", { id: starred.id, version: starred.version, action: "today" });
    const done = await call("work_task_create", { input: input("Book the train tickets") });
    await call("work_task_action", { id: done.id, version: done.version, action: "complete" });
    await call("work_task_create", { input: input("Reply to the accountant") });
  });
}
