// Runs the self-test when one was asked for at start; the page then shows nothing.
export async function runSelfTest(): Promise<boolean> {
  return false;
}
