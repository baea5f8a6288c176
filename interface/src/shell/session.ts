import { useQueryClient, type QueryClient, type QueryKey } from '@tanstack/react-query';
import { useMemo } from 'react';
import { login, logout, register, type User } from '../client/auth';
import { subscriptionKeys } from '../client/subscription';
import { subscriptionPurchaseKeys } from '../client/subscriptionPurchases';
import { tokenKeys } from '../client/tokenStore';
import { useAuthStore } from './authStore';

// Every change of who is signed in, or of what they paid for, and what it does to the session's
// state; the screens report the change here instead of touching the auth store or the cache.
export type SessionChange =
  { kind: 'signed-in'; user: User } | { kind: 'signed-out' } | { kind: 'payment-started' } | { kind: 'payment-paid' };

export interface SessionEffects {
  // The auth store's user afterwards; absent leaves it as it is.
  user?: User | null;
  // The entries to read again, in order, or the whole cache to drop.
  cache: 'clear' | readonly QueryKey[];
}

export function sessionEffectsOf(change: SessionChange): SessionEffects {
  switch (change.kind) {
    case 'signed-in':
      return { user: change.user, cache: [tokenKeys.accessToken(), subscriptionKeys.current()] };
    case 'signed-out':
      // Everything was read with the old token; the access policy too, which the poller reads again.
      return { user: null, cache: 'clear' };
    case 'payment-started':
      return { cache: [subscriptionKeys.current()] };
    case 'payment-paid':
      // Otherwise the kept profile tab would list no purchase next to the subscription it just bought.
      return { cache: [subscriptionKeys.current(), subscriptionPurchaseKeys.purchases()] };
  }
}

function applySessionChange(queryClient: QueryClient, change: SessionChange): void {
  const effects = sessionEffectsOf(change);
  if (effects.user !== undefined) useAuthStore.getState().setUser(effects.user);
  if (effects.cache === 'clear') {
    queryClient.clear();
    return;
  }
  for (const queryKey of effects.cache) void queryClient.invalidateQueries({ queryKey });
}

export interface Session {
  // Both store the new token before they sign the interface in; a failure changes nothing.
  signIn(email: string, password: string): Promise<User>;
  signUp(name: string, email: string, password: string, passwordConfirmation: string): Promise<User>;
  // Never fails: the interface is signed out even when the service could not be told.
  signOut(): Promise<void>;
  paymentStarted(): void;
  paymentPaid(): void;
}

export function createSession(queryClient: QueryClient): Session {
  const signedIn = (user: User) => {
    applySessionChange(queryClient, { kind: 'signed-in', user });
    return user;
  };
  return {
    signIn: async (email, password) => signedIn(await login(email, password)),
    signUp: async (name, email, password, passwordConfirmation) =>
      signedIn(await register(name, email, password, passwordConfirmation)),
    signOut: async () => {
      try {
        await logout();
      } catch {
        // The stored token is gone whatever the service answered, so the user is signed out either way.
      }
      applySessionChange(queryClient, { kind: 'signed-out' });
    },
    paymentStarted: () => applySessionChange(queryClient, { kind: 'payment-started' }),
    paymentPaid: () => applySessionChange(queryClient, { kind: 'payment-paid' }),
  };
}

export function useSession(): Session {
  const queryClient = useQueryClient();
  return useMemo(() => createSession(queryClient), [queryClient]);
}
